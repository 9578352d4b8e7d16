// A model document with a command interpreter around it, for calling verb
// handlers directly: a line is split on blanks into a command context as
// the interpreter builds one, the group's handler for the verb number runs,
// and the test reads the result, the message and the command-message file
// (the command path is a private folder).
#pragma once

#include "document/doc_template.h"
#include "document/doc_view.h"
#include "document/vzf_doc.h"
#include "language/command_context.h"
#include "language/command_interpreter.h"

#include <kxkernel/kxkernel.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace verbtest {

class HintLog : public CDocView {
public:
    void OnUpdate(CDocView *, int hint, kx_OBJ) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// One argument of an object built through the kernel: a real or a support.
struct Arg {
    bool isObj;
    double value;
    kx_OBJ obj;
    Arg(double v) : isObj(false), value(v), obj(nullptr) {}
    Arg(int v) : isObj(false), value(v), obj(nullptr) {}
    Arg(kx_OBJ o) : isObj(true), value(0), obj(o) {}
};

class VerbTest : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // Opens a model from its text (the lines between BeginModel and
    // EndModel).
    void Open(const char *objects)
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(cmdDir.isValid());
        tmpl.Env().host = &host;
        const QString path = dir.filePath(QStringLiteral("m.vz2"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Vesmar 1.34 \nUnits: m kg\nPlaces: 3\nBeginModel;\n") + objects + "EndModel;\n");
        f.close();
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        doc->AddView(&view);
        model = doc->Model();
        interp.SetCommandPath(cmdDir.path());
    }
    void Close()
    {
        if (doc) {
            doc->RemoveView(&view);
            doc->OnCloseDocument();
            delete doc;
            doc = nullptr;
        }
    }

    kx_OBJ O(const char *name)
    {
        kx_OBJ o = kx_GetObjectFromName(model, name);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    kx_OBJ Build(const char *name, const char *type, std::vector<Arg> args, std::vector<int32_t> ints = {},
                 std::vector<int32_t> sizes = {})
    {
        SDAI si{0, nullptr};
        for (int32_t v : ints)
            kx_AppendToSDAI(&si, v);
        SDARS sr{0, 0, 0, nullptr};
        for (const Arg &a : args) {
            if (a.isObj)
                kx_AppendSuppToSDARS(&sr, a.obj);
            else
                kx_AppendRealToSDARS(&sr, a.value);
        }
        SDAS ss{0, nullptr};
        int32_t *sz = nullptr;
        if (!sizes.empty()) {
            sz = static_cast<int32_t *>(std::malloc(sizes.size() * sizeof(int32_t)));
            std::memcpy(sz, sizes.data(), sizes.size() * sizeof(int32_t));
        }
        kx_OBJ o = kx_ObjectConstruct(model, name, kx_GetTypeNo(type), 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss, sz);
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // Makes the named objects the selection, in order ("" clears it).
    void Select(const std::string &names)
    {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        std::istringstream in(names);
        std::string w;
        while (in >> w)
            doc->AppendToSelection(O(w.c_str()));
    }
    // The selection's names joined by blanks.
    std::string Selection()
    {
        std::string out;
        for (int i = 0; i < doc->GetCurrentSelectionSetSize(); ++i) {
            if (i)
                out += ' ';
            const char *n = kx_GetObjectName(doc->GetSelectedObject(i));
            out += n ? n : "?";
        }
        return out;
    }

    // Runs one line through the group's handler of the verb.
    CommandContext Run(std::span<const VerbHandlerRow> rows, int verb, const std::string &line, bool quiet = true,
                       bool withModel = true)
    {
        QFile::remove(CmdMsgPath());
        CommandContext ctx;
        ctx.interp = &interp;
        ctx.line = QString::fromLatin1(line.c_str());
        ctx.quiet = quiet;
        ctx.fromAutomation = fromAutomation;
        std::istringstream in(line);
        std::string w;
        while (in >> w)
            ctx.words.push_back(w);
        ctx.n = static_cast<int>(ctx.words.size());
        ctx.verb = verb;
        if (!ctx.words.empty())
            ctx.verbName = QString::fromLatin1(ctx.words[0].c_str());
        if (withModel && doc) {
            ctx.doc = doc;
            ctx.model = doc->Model();
            ctx.selectionAtEntry = doc->GetCurrentSelectionSetSize();
        }
        ctx.message = QStringLiteral("Command: ") + ctx.line;
        for (const VerbHandlerRow &r : rows)
            if (r.verb == verb) {
                r.handler(ctx);
                return ctx;
            }
        ADD_FAILURE() << "no handler for verb " << verb;
        return ctx;
    }
    QString CmdMsgPath() const { return QDir(cmdDir.path()).filePath(QStringLiteral("%cmdmsg.txt")); }
    // The reported text (after the command line), or "<none>" when nothing
    // was reported.
    std::string Reported() const
    {
        QFile f(CmdMsgPath());
        if (!f.open(QIODevice::ReadOnly))
            return "<none>";
        const QByteArray all = f.readAll();
        const int nl = all.indexOf('\n');
        return nl < 0 ? std::string() : all.mid(nl + 1).toStdString();
    }
    int UndoImages() const
    {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }
    static std::string ReadFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
    }
    QString CmdFile(const char *name) const { return QDir(cmdDir.path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir, cmdDir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    kx_MODEL model = nullptr;
    HintLog view;
    CommandInterpreter interp;
    bool fromAutomation = false;
};

} // namespace verbtest
