// Calling a verb's handler directly, as the interpreter would: the line
// split at blanks, the document, its model and the selection at entry, the
// message starting as the history text; the command path set to a private
// folder so that a reported message can be read back from "%cmdmsg.txt".
#pragma once

#include "document/doc_template.h"
#include "document/kernel_events.h"
#include "document/vzf_doc.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <span>
#include <string>

struct VerbRun {
    int result = -1;
    QString message;  // the context's message after the call
    bool reported = false;
    QString reportedText; // the text of the command-message file, after the line
};

inline VerbRun CallVerb(std::span<const VerbHandlerRow> rows, CommandInterpreter &interp, CVzfDoc *doc, int verb,
                        const QString &name, const QString &line, bool (*stop)() = nullptr)
{
    VerbRun out;
    const QString msgFile = interp.CommandPath().isEmpty()
                                ? QString()
                                : QDir(interp.CommandPath()).filePath(QStringLiteral("%cmdmsg.txt"));
    if (!msgFile.isEmpty())
        QFile::remove(msgFile);
    CommandContext ctx;
    ctx.interp = &interp;
    ctx.line = line;
    ctx.quiet = true;
    for (const QString &w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ctx.words.push_back(w.toStdString());
    ctx.n = static_cast<int>(ctx.words.size());
    ctx.verb = verb;
    ctx.verbName = name;
    ctx.doc = doc;
    ctx.model = doc ? doc->Model() : nullptr;
    ctx.selectionAtEntry = doc ? doc->GetCurrentSelectionSetSize() : 0;
    ctx.message = QStringLiteral("Command: ") + line;
    ctx.stopRequested = stop;
    VerbHandler handler = nullptr;
    for (const VerbHandlerRow &r : rows)
        if (r.verb == verb)
            handler = r.handler;
    EXPECT_NE(handler, nullptr) << "verb " << verb;
    if (!handler)
        return out;
    handler(ctx);
    out.result = ctx.result;
    out.message = ctx.message.Text();
    if (!msgFile.isEmpty()) {
        QFile f(msgFile);
        if (f.open(QIODevice::ReadOnly)) {
            out.reported = true;
            const QString all = QString::fromUtf8(f.readAll());
            out.reportedText = all.mid(all.indexOf(QLatin1Char('\n')) + 1);
        }
    }
    return out;
}

// A model document opened from a copy of a model file in a private folder,
// with the command path set to that folder.
class VerbDocFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool started = false;
        if (!started) {
            kx_AccessInit(nullptr);
            InstallKernelCallbacks(nullptr);
            started = true;
        }
    }
    void OpenCopy(const QString &source)
    {
        ASSERT_TRUE(dir.isValid());
        tmpl.Env().host = &host;
        const QString path = dir.filePath(QFileInfo(source).fileName());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(source, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        model = doc->Model();
        interp.SetCommandPath(dir.path());
    }
    void OpenText(const char *name, const char *text)
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        OpenCopyInPlace(path);
    }
    void OpenCopyInPlace(const QString &path)
    {
        tmpl.Env().host = &host;
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        model = doc->Model();
        interp.SetCommandPath(dir.path());
    }
    void TearDown() override
    {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
    }
    kx_OBJ Obj(const char *name) { return kx_GetObjectFromName(model, name); }
    void Select(std::initializer_list<const char *> names)
    {
        doc->ClearSelection();
        for (const char *n : names) {
            kx_OBJ o = Obj(n);
            ASSERT_NE(o, nullptr) << n;
            doc->AppendToSelection(o);
        }
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    CommandInterpreter interp;
};
