// A model document made without the window side: a template with a quiet
// host, a private folder, and a view that records the hints it gets.
#pragma once

#include "document/doc_template.h"
#include "document/doc_view.h"
#include "document/vzf_doc.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

class HintRecorder : public CDocView {
public:
    void OnUpdate(CDocView *, int hint, kx_OBJ) override { hints.push_back(hint); }
    // Hints are appended in order of arrival with repeats kept, and nothing here empties the list
    // between steps of a test.
    std::vector<int> hints;
};

class ModelDocFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tmpl.Env().host = &host;
        const QString path = dir.filePath(QStringLiteral("small.vz2"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                "AbsPoint a 12 1 / 0 0 0 ;\nAbsPoint b 12 1 / 10 0 0 ;\nAbsPoint c 12 1 / 10 4 0 ;\n"
                "AbsPoint d 12 1 / 0 4 2 ;\n"
                "BCurve k 10 1 8x2 / * 3\n    { a b c d } ;\nEndModel;\n");
        // Closing writes out the buffered text; the template opens the file by its path next and
        // would otherwise risk reading a short model.
        f.close();
        doc = tmpl.OpenDocumentFile(path);
        ASSERT_NE(doc, nullptr);
        doc->AddView(&view);
        history = doc->GetHistoryFileName();
    }
    void TearDown() override {
        if (doc) {
            // The view is a member of the fixture, not owned by the document, so it is detached
            // before the document is closed and deleted. When SetUp stops before a document is
            // opened, doc is still null and all this is skipped.
            doc->RemoveView(&view);
            doc->OnCloseDocument();
            delete doc;
        }
    }
    // Counts newline characters; -1 means the file could not be opened, which keeps that apart
    // from an empty history (0).
    int HistoryLines() const {
        QFile f(history);
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : -1;
    }
    QString LastHistoryLine() const {
        QFile f(history);
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Trimming drops the final newline, which would otherwise make the last piece empty.
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        // Nine characters go: eight for a time such as 12:05:09 and one for the blank after it.
        return QString::fromLatin1(lines.last()).mid(9); // after the time stamp
    }
    int UndoImages() const {
        int n = 0;
        for (int i = 0; i < CVzfDoc::kUndoSlots; ++i)
            n += doc->UndoAge(i) != -1;
        return n;
    }

    QTemporaryDir dir;
    QuietHost host;
    CVzfDocTemplate tmpl;
    CVzfDoc *doc = nullptr;
    HintRecorder view;
    QString history;
};
