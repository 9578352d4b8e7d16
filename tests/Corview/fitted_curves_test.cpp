// Opening warnings for gaps in poly curves and blend surfaces, the Similar
// Label dialog, and Auto Curve and BCurve Fit with their dialogs, as a user
// meets them through the program's commands.
#include "commands/command_table.h"
#include "document/doc_template.h"
#include "document/open_warnings.h"
#include "document/vzf_doc.h"

#include "support/fixture.h"

#include <kxkernel/analysis.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

class FittedTest : public CorviewFixture {
protected:
    void SetUp() override {
        CorviewFixture::SetUp();
        StartApp();
    }
    void TearDown() override {
        if (doc) {
            doc->OnCloseDocument();
            delete doc;
        }
        CorviewFixture::TearDown();
    }
    CVzfDoc *Open(const QByteArray &text, const QString &name = QStringLiteral("m.vz2")) {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, text));
        doc = app->ModelTemplate()->OpenDocumentFile(path);
        return doc;
    }
    void Select(std::initializer_list<const char *> names) {
        doc->SetCurrentSelectionSet(0);
        doc->ClearSelection();
        for (const char *n : names) doc->AppendToSelection(kx_GetObjectFromName(doc->Model(), n));
    }
    QByteArray SavedText() {
        const QString out = Path(QStringLiteral("saved%1.vz2").arg(++saves));
        EXPECT_EQ(kx_SaveModelToFile(out.toLocal8Bit().constData(), doc->Model(), 0, 0), 0);
        return ReadAll(out);
    }
    QStringList History() const {
        QStringList out;
        const QString text = QString::fromLatin1(ReadAll(doc->GetHistoryFileName()));
        const QRegularExpression line(QStringLiteral("^[ 12]\\d:\\d\\d:\\d\\d (.*)$"));
        for (const QString &l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (const auto m = line.match(l); m.hasMatch()) out << m.captured(1);
        return out;
    }
    CVzfDoc *doc = nullptr;
    int saves = 0;
};

QByteArray Header() { return "Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"; }

} // namespace

TEST_F(FittedTest, OpenWarnsOfGapsInPolyCurvesAndBlendSurfaces) {
    // A blend of a unit square whose fourth edge stops 0.25 short of the
    // first; a poly curve whose only gap is far below a thousandth of its
    // size (a wider gap puts the poly curve itself in error).
    const QByteArray text = Header() +
                            "AbsPoint a 1 1 / 0 0 0 ;\nAbsPoint b 1 1 / 1 0 0 ;\nAbsPoint c 1 1 / 1 1 0 ;\n"
                            "AbsPoint d 1 1 / 1.5 1 0 ;\nAbsPoint e 1 1 / 2 2 0 ;\nAbsPoint f 1 1 / 0 1 0 ;\n"
                            "AbsPoint g 1 1 / 0 0.25 0 ;\nAbsPoint h 1 1 / 1.00001 0 0 ;\n"
                            "Line l1 1 1 8x1 / * a b ;\nLine l2 1 1 8x1 / * c b ;\nLine l3 1 1 8x1 / * d e ;\n"
                            "Line l4 1 1 8x1 / * h c ;\nLine e2 1 1 8x1 / * b c ;\nLine e3 1 1 8x1 / * f c ;\n"
                            "Line e4 1 1 8x1 / * f g ;\n"
                            "PolyCurve PN 1 1 16x1 / * { l1 0.5 l4 1 } ;\n"
                            "BlendSurf BL 1 1 4x2 4x2 0 / * * { l1 e2 e3 e4 } ;\nEndModel;\n";
    answer = platform::IDNO;
    ASSERT_NE(Open(text), nullptr);
    const QString report = Path(QStringLiteral("%vzfwarn.txt"));
    ASSERT_TRUE(QFile::exists(report)) << MessageTexts().join(QLatin1Char('|')).toStdString();
    const QStringList lines = QString::fromLatin1(ReadAll(report)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Warning conditions opening model file")));
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("1. BlendSurf BL has a gap of 0.250 between components 4 and 1."),
                                         QString()}));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("1 warning condition was detected during File/Open.")))
        << messages.back().text.toStdString();
    EXPECT_TRUE(DescribeOpenWarning(kx_GetObjectFromName(doc->Model(), "PN")).isEmpty());
    ASSERT_TRUE(kx_GetObjectFromName(doc->Model(), "PN") != nullptr);
    EXPECT_EQ(kx_GetObjectError(kx_GetObjectFromName(doc->Model(), "PN")), 0);
}
