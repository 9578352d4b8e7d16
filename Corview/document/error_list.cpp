/*
 * Finds the objects of a model that carry an error code and turns them into text. The list for the
 * view and the written report walk the same object chain and share one filter for supports in
 * error, but the list also skips objects that are not formatted yet. The list keeps the object
 * beside its line, so a line leads back to what it describes. The report adds a sentence, chosen
 * by the number that leads the kernel's details text.
 */
#include "document/error_list.h"

#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>

#include <cstdlib>

namespace {

QString Latin(const char *text) { return QString::fromLatin1(text ? text : ""); }

QStringList Words(const QString &text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString Ordinal(int n) {
    char buf[32] = {0};
    kx_Ordinal(buf, sizeof buf, n);
    return QString::fromLatin1(buf);
}

// The filter is shared, so the list and the report leave out the same codes for the same showAll.
bool Listed(kx_OBJ o, bool showAll) {
    const int code = kx_GetObjectError(o);
    if (code == 0) return false;
    return showAll || code != KX_ERR_SUPPORT_IN_ERROR;
}

} // namespace

std::vector<ErrorListLine> CollectErrorLines(kx_MODEL model, bool showAll) {
    std::vector<ErrorListLine> lines;
    if (!model) return lines;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o)) {
        if (!Listed(o, showAll) || !kx_GetObjectFormatted(o)) continue;
        const int code = kx_GetObjectError(o);
        QString entity, name;
        if (code == KX_ERR_UNKNOWN_ENTITY || code == KX_ERR_NAME_IN_USE || code == KX_ERR_NOT_AN_IDENTIFIER ||
            code == KX_ERR_UNSUPPORTED_ENTITY_IN_FILE) {
            // The object stands for a refused record: its remark holds the
            // record's leading words.
            const QStringList w = Words(Latin(kx_GetObjectRemark(o)));
            // The column formats pad short words but do not cut long ones, so the cuts here keep a
            // refused record's words from pushing the error number far to the right.
            entity = w.size() > 0 ? w[0].left(12) : QStringLiteral("unreadable");
            name = w.size() > 1 ? w[1].left(16) : QStringLiteral("unreadable");
        } else {
            entity = Latin(kx_GetTypeName(kx_GetObjectType(o)));
            name = Latin(kx_GetObjectName(o));
        }
        lines.push_back({QString::asprintf("%-11s %-16s %3i", entity.toLatin1().constData(),
                                           name.toLatin1().constData(), kx_GetErrorNumber(code)),
                         o});
    }
    return lines;
}

// An object without a name leaves two words on its line, so the number is then the second. A line
// of one word or none gives 0, and so does a word that is not a number.
int ErrorNumberOfLine(const QString &line) {
    const QStringList w = Words(line);
    if (w.size() == 3) return std::atoi(w[2].toLatin1().constData());
    return w.size() > 1 ? std::atoi(w[1].toLatin1().constData()) : 0;
}

QString GetErrorDetailsText(kx_OBJ object) {
    const QString details = Latin(kx_GetObjectErrorDetails(object));
    QStringList w = Words(details);
    if (w.isEmpty()) return details;
    // Text that does not start with a number reads as 0 here, fails the range test and is returned
    // as the kernel wrote it.
    const int n = std::atoi(w[0].toLatin1().constData());
    if (n < 1 || n > 20) return details;
    // A template takes the words it needs; a missing word reads as empty
    // text and as 0.
    while (w.size() < 7)
        w << QString();
    // The index must stay below 7, the length the padding guarantees.
    auto k = [&w](int i) { return std::atoi(w[i].toLatin1().constData()); };
    switch (n) {
    case 1:
        return QStringLiteral("Projection failed at t = %1").arg(w[1]);
    case 2:
        return QStringLiteral("Construction failed at t = %1").arg(w[1]);
    case 3:
    case 5:
    case 6:
        return QStringLiteral("Construction failed at u = %1").arg(w[1]);
    case 4:
        return QStringLiteral("Construction failed at u = %1, v = %2").arg(w[1], w[2]);
    case 7:
        // Word 1 is the first of two neighbouring components: "7 2 0.5 0.001" reads as a
        // discontinuity of 0.5 between components 2 and 3 against a tolerance of 0.001.
        return QStringLiteral("Discontinuity (%1) between components %2 and %3, vs. tolerance of %4")
            .arg(w[2])
            .arg(k(1))
            .arg(k(1) + 1)
            .arg(w[3]);
    case 8:
        // The two numbers fill the lowest markers first, which leaves %3 to %5 for the three words
        // put in together.
        return QStringLiteral("Snakes %1 and %2 failed to join up;  %3 distance %4 vs. tolerance of %5.")
            .arg(k(1))
            .arg(k(2))
            .arg(w[3], w[4], w[5]);
    case 9:
        // Loop 0 stands for the outer loop in this template and the next two; higher numbers are
        // inner loops.
        if (k(1) == 0) return QStringLiteral(" The outer trim loop intersects itself.");
        return QStringLiteral("The %1 inner trim loop intersects itself.").arg(Ordinal(k(1)));
    case 10:
        // Either word may name the outer loop, so both are tested: "10 0 2" and "10 2 0" give the
        // same sentence about inner loop 2.
        if (k(1) == 0) return QStringLiteral("The %1 inner loop intersects the outer loop.").arg(Ordinal(k(2)));
        if (k(2) == 0) return QStringLiteral("The %1 inner loop intersects the outer loop.").arg(Ordinal(k(1)));
        return QStringLiteral("The %1 and %2 inner loops intersect.").arg(Ordinal(k(1)), Ordinal(k(2)));
    case 11:
        if (k(1) == 0)
            return QStringLiteral("The %1 inner loop is outside the outer loop or no outer loop was found.")
                .arg(Ordinal(k(2)));
        return QStringLiteral("The %1 inner loop is inside the %2 inner loop.").arg(Ordinal(k(1)), Ordinal(k(2)));
    case 12:
        return QStringLiteral("Construction failed near u = %1, v = %2 on the host surface.").arg(w[1], w[2]);
    case 13:
        return QStringLiteral("%1 %2 has error %3.").arg(w[1], w[2]).arg(k(3));
    case 14:
        return QStringLiteral("%1 %2 is the support that failed evaluation.").arg(w[1], w[2]);
    // This template carries a location alone; what went wrong there depends on the object's own
    // error code, and for any other code the raw details are returned.
    case 15: {
        const int code = kx_GetObjectError(object);
        if (code == KX_ERR_RBFILLET_ZERO_VELOCITY || code == KX_ERR_RBFILLET_CONSTRUCTION_FAILED)
            return QStringLiteral("Construction failed at t = %1 on the curve support.").arg(w[1]);
        if (code == KX_ERR_RBFILLET_PATH_NOT_SMOOTH)
            return QStringLiteral("Smoothness problem detected at t = %1 on the curve support.").arg(w[1]);
        return details;
    }
    case 16:
        return QStringLiteral("log distance between curves = %1, vs. log-tolerance of %2").arg(w[1], w[2]);
    case 17:
        return QStringLiteral("Location was u = %1, v = %2").arg(w[1], w[2]);
    case 18:
        return QStringLiteral("Location was t = %1").arg(w[1]);
    case 19:
        return QStringLiteral("Log-distance was %1, compared with logtol %2. Location (one end of gap) is %3, %4, %5.")
            .arg(w[1], w[2], w[3], w[4], w[5]);
    case 20:
        return QStringLiteral("Junction between surfaces %1 and %2, near v = %3. (Distance %4, vs. tolerance of %5.)")
            .arg(k(1))
            .arg(k(1) + 1)
            .arg(w[2], w[3], w[4]);
    }
    return details;
}

// Without a model the report still has its heading and ends with a count of 0. Unlike the list, it
// includes objects whose text form is not made yet.
QByteArray ErrorListReport(kx_MODEL model, bool showAll, const QString &dateTime) {
    QByteArray out;
    // Text is stored as Latin-1, so a character outside that set does not survive into the report.
    auto line = [&out](const QString &text) {
        out += text.toLatin1();
        out += '\n';
    };
    line(QStringLiteral("List of objects in error") +
         (showAll ? QString() : QStringLiteral(" (excluding 284's)")));
    char title[512] = {0};
    if (model) kx_GetModelTitle(model, title);
    line(QStringLiteral("Model: %1     %2").arg(QString::fromLatin1(title), dateTime));
    line(QString(72, QLatin1Char('=')));
    line(QStringLiteral(" Object                    Error   Error details"));
    line(QString(72, QLatin1Char('-')));
    int count = 0;
    for (kx_OBJ o = model ? kx_GetModelFirstObj(model) : nullptr; o; o = kx_GetObjectNextObj(o)) {
        if (!Listed(o, showAll)) continue;
        line(QString::asprintf("%-11s %-16s %3d ", kx_GetTypeName(kx_GetObjectType(o)), kx_GetObjectName(o),
                               kx_GetErrorNumber(kx_GetObjectError(o))) +
             GetErrorDetailsText(o));
        ++count;
    }
    line(QString(72, QLatin1Char('-')));
    // The second argument is the plural ending: 1 gives "1 error", 0 and 2 give "0 errors" and "2
    // errors".
    line(QStringLiteral("%1 error%2").arg(count).arg(count == 1 ? "" : "s"));
    return out;
}
