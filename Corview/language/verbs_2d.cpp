// The two-dimensional drawing exports of the command language: the active
// wireframe view writes a 2DD drawing, and for the other formats a kernel
// converter turns a private temporary drawing into the requested file;
// and the mask, a 2-D point file shown over the wireframe view.
#include "language/command_context.h"
#include "language/command_interpreter.h"

#include "document/two_dd_drawing.h"
#include "document/vzf_doc.h"
#include "views/feedback_2d.h"
#include "views/wire_view.h"

#include <kxkernel/access.h>
#include <kxkernel/analysis.h>
#include <kxkernel/model.h>
#include <kxkernel/points.h>
#include <kxkernel/tabulated.h>
#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

enum Verb2D { kVerb2DD = 27, kVerbDXF = 46, kVerb2DA = 96, kVerb2PA = 97, kVerbDXFPA = 216 };

// The words of the line split with the double-quote rule.
std::vector<std::string> QuotedWords(const QString &line) {
    SDAS fields{};
    int count = 0;
    const QByteArray text = line.toLocal8Bit();
    kx_DQParse(text.constData(), ' ', &count, &fields);
    std::vector<std::string> words;
    for (int i = 0; i < fields.count; ++i)
        words.emplace_back(fields.data[i] ? fields.data[i] : "");
    kx_RedimSDAS(&fields, 0);
    return words;
}

bool IsNumberAbove0OrZero(const std::string &w) {
    double v = 0;
    return w == "0" || (ParseRealWord(w, v) && v > 0);
}

void Export2D(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    const std::vector<std::string> words = QuotedWords(ctx.line);
    BusyScope busy(ctx.doc->Host());
    const int verb = ctx.verb;
    const char *ext = verb == kVerb2DD                         ? ".2DD"
                      : verb == kVerbDXF || verb == kVerbDXFPA ? ".DXF"
                      : verb == kVerb2DA                       ? ".2DA"
                                                               : ".2PA";
    // The path: the command path and the name, the verb's extension added
    // when the file name has no full stop; without a name the model's own.
    QString path;
    if (words.size() > 1) {
        const QString name = QString::fromLocal8Bit(words[1].c_str());
        const QString cmd = ctx.interp ? ctx.interp->CommandPath() : QString();
        path = WithDefaultExtension(cmd.isEmpty() ? name : QDir(cmd).filePath(name), QLatin1String(ext));
    } else {
        path = ctx.doc->MakeModelSiblingPath(QLatin1String(ext));
    }
    int scope = 0;
    std::optional<double> tolerance; // the view's default unless given
    bool ok = true;
    if (words.size() > 2) {
        ok = words[2] == "0" || words[2] == "1";
        if (ctx.interp) ok = ctx.interp->CheckParameter(ok, 3, ctx);
        scope = words[2] == "1" ? 1 : 0;
        if (ok && words.size() > 3) {
            ok = IsNumberAbove0OrZero(words[3]);
            if (ctx.interp) ok = ctx.interp->CheckParameter(ok, 4, ctx);
            if (ok) tolerance = RealWord(words[3]);
        }
    }
    if (!ok) return;
    auto *view = dynamic_cast<CKXWireView *>(ctx.wireView);
    if (!ctx.NeedView(view, "wireframe")) return;
    // The tolerance goes to the converter in the drawing's own units, which
    // are the window's, not the model's, in a perspective view: the default
    // is made there, a typed tolerance is a length of the model in every view.
    if (verb == kVerb2PA || verb == kVerbDXFPA)
        tolerance = tolerance ? PolyArcToleranceInDrawing(view, *tolerance) : PolyArcDefaultTolerance(view);

    char stamp[32];
    kx_DateTime(22, stamp);
    const QString title = QStringLiteral("Vesmar command ") + QString::fromLatin1(stamp);
    // Every drawing but the 2DD itself is made in a private folder of this
    // command and removed with it.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vezrawin-XXXXXX"));
    const QString drawing = verb == kVerb2DD ? path : temp.filePath(QStringLiteral("~VZF.2DD"));
    QStringList problems;
    QString failure;
    if (verb != kVerb2DD && !temp.isValid()) {
        failure = QStringLiteral("No temporary folder for the drawing.");
    } else {
        const bool dxf = verb == kVerbDXF || verb == kVerbDXFPA;
        const int rc = Export2DD(view, drawing, title, scope, 1.0f, &problems, dxf);
        if (rc != k2DExported) {
            // The file the user named is named, before the reasons.
            failure = QStringLiteral("Could not write %1.").arg(path);
            if (!problems.isEmpty()) failure += QLatin1Char('\n') + problems.join('\n');
        } else if (verb != kVerb2DD) {
            const Drawing2DFormat format = verb == kVerbDXF   ? Drawing2DFormat::DXF
                                           : verb == kVerb2DA ? Drawing2DFormat::TwoDA
                                           : verb == kVerb2PA ? Drawing2DFormat::TwoPA
                                                              : Drawing2DFormat::PolyArcDXF;
            QString why;
            const int conv =
                Convert2DDrawing(QFile::encodeName(drawing).constData(), path, format, ctx.model,
                                 kx_GetModelPlaces(ctx.model), tolerance.value_or(0), view->Cam().ortho, &why);
            if (conv != 0)
                failure = QStringLiteral("Could not write %1.").arg(path) +
                          (why.isEmpty() ? QString() : "\n" + why);
        }
    }
    if (failure.isEmpty()) {
        ctx.message.Format("File saved:\n %s", path.toLocal8Bit().constData());
        if (ctx.interp) ctx.interp->ReportMessage(ctx);
        return;
    }
    // The failure is the line's, whatever its words: a writer's reason may
    // be the system's text alone ("File too large", "Is a directory").
    ctx.message = failure;
    if (ctx.interp) ctx.interp->ReportFailure(ctx);
}

// 2DMask (95): loads a 2DA file as the mask of the active wireframe view,
// or without words unloads it. A failed read leaves the mask as it was.
void Mask2D(CommandContext &ctx) {
    if (!ctx.NeedModel()) return;
    CWireView *view = ctx.wireView;
    if (!ctx.NeedView(view, "wireframe")) return;
    if (ctx.n < 2) {
        view->m_maskShown = 0;
        view->m_2DMask = CWireView::Mask2D{};
        view->RestartDrawing();
        return;
    }
    QString name = QString::fromLocal8Bit(ctx.Word(1).c_str());
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = ctx.interp ? ctx.interp->MakeCommandPath(QString(), name, QStringLiteral(".2DA"))
                                    : CommandInterpreter().MakeCommandPath(QString(), name, QStringLiteral(".2DA"));
    const int colour = ctx.n >= 3 ? IntWord(ctx.Word(2)) : 0;
    double origin[3] = {0, 0, 0}, axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    kx_EvalFrame(kx_DEFAULTOBJECT, origin, axes);
    s_3DNodeLink *points = nullptr;
    int count = 0;
    const QByteArray bytes = QFile::encodeName(path);
    const int rc = kx_Read3DA(bytes.constData(), colour != 0, colour, origin, axes, &points, &count);
    if (rc != 0) {
        kx_FreePointNodeList(points);
        if (rc == 1)
            ctx.message.Format("Can't open file:\n%s", bytes.constData());
        else
            ctx.message.Format("Error %d while attempting to read file:\n %s", rc, bytes.constData());
        if (ctx.interp) ctx.interp->ReportFailure(ctx);
    } else {
        Wireframe wire;
        kx_InitializeWireframe(2, &wire);
        kx_FillWireframe(count, 2, &points, &wire);
        kx_FreePointNodeList(points);
        CWireView::Mask2D mask;
        mask.nDim = 2;
        for (int i = 0; i < wire.nPoints && i < wire.pens.count && 2 * i + 1 < wire.coords.count; ++i) {
            mask.x.push_back(wire.coords.data[2 * i]);
            mask.y.push_back(wire.coords.data[2 * i + 1]);
            mask.pen.push_back(wire.pens.data[i]);
        }
        kx_FreeWireframe(&wire);
        view->m_2DMask = std::move(mask);
        view->m_maskShown = 1;
    }
    view->RestartDrawing();
}

const VerbHandlerRow kRows[] = {
    {kVerb2DD, Export2D}, {kVerbDXF, Export2D},   {kVerb2DA, Export2D},
    {kVerb2PA, Export2D}, {kVerbDXFPA, Export2D}, {95, Mask2D},
};

} // namespace

std::span<const VerbHandlerRow> Drawing2DVerbs() { return kRows; }
