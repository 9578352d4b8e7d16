/*
 * Answers questions and file prompts from recorded lists when no window is there, and holds the
 * fallback host, default environment and program host that the whole process shares.
 */
#include "document/doc_host.h"

int QuietHost::DoAsk(const QString &text, const QString &, int flags) {
    told << text;
    if (!answers.empty()) {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // The low four bits are the button set. 0x34, yes/no with the warning icon, gives 4 and
    // answers No.
    switch (flags & 0xF) {
    case kAskOkCancel:
    case kAskYesNoCancel:
        return kAnswerCancel;
    case kAskYesNo:
        return kAnswerNo;
    default:
        return kAnswerOk;
    }
}

QString QuietHost::ChooseFile(const FileChoice &) {
    if (chosen.isEmpty()) return QString();
    return chosen.takeFirst();
}

DocHost &DocEnvironment::Host() {
    static QuietHost quiet;
    return host ? *host : quiet;
}

DocEnvironment &DocEnvironment::Default() {
    static DocEnvironment env;
    return env;
}

namespace {
DocHost *g_programHost = nullptr;
}

DocHost *DocHost::Program() { return g_programHost; }

void DocHost::SetProgram(DocHost *host) { g_programHost = host; }
