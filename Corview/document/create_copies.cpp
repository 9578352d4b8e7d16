/*
 * Makes copies of a pattern object, swapping one support for each new support that can take its
 * place. CreateCopies settles the names first, then uses CopiedSupportLetter to find what kind of
 * support is being replaced and keeps only the objects that can serve as that kind. Each refusal
 * is returned before kx_CreateCopiesMakeCopies runs, so a refused request makes no copies. After a
 * success the selection is replaced by the copies and an edit transaction is committed.
 */
#include "document/create_copies.h"

#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/copies.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/naming.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <cstring>
#include <limits>
#include <string>

bool CanCreateCopies(CVzfDoc &doc) { return doc.GetCurrentSelectionSetSize() > 1; }

// Walks the kernel's type pattern and counts its support letters until number e is reached.
// Characters that are not in kSupportLetters stand for other data and do not count. A null
// pattern, a negative e or a number past a pattern without a list gives 0.
char CopiedSupportLetter(kx_OBJ pattern, int e) {
    char buf[256] = {0};
    if (!pattern || kx_GetTypePattern(kx_GetObjectType(pattern), buf) <= 0 || e < 0) return 0;
    // The leading display integers of curves, surfaces and solids are no
    // supports.
    int start = 0;
    switch (kx_GetObjectClass(pattern)) {
    case KX_CLASS_CURVE:
        start = 2;
        break;
    case KX_CLASS_SURFACE:
        start = 5;
        break;
    case KX_CLASS_SOLID:
        start = 7;
        break;
    default:
        break;
    }
    static const char kSupportLetters[] = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
    int count = 0;
    // A list's letters stand for every item of the list: past the letters
    // written out, the support is one of the last list's items.
    int listFirst = -1;
    std::string listLetters;
    for (size_t i = size_t(start); i < std::strlen(buf); ++i) {
        if (buf[i] == '(') {
            listFirst = count;
            listLetters.clear();
        }
        if (!std::strchr(kSupportLetters, buf[i])) continue;
        if (listFirst >= 0) listLetters += buf[i];
        if (count++ == e) return buf[i];
    }
    // The letters of a list repeat for its items. With listFirst 1 and listLetters "pS", support 4
    // gives (4 - 1) % 2 = 1, so 'S'.
    if (listFirst >= 0 && !listLetters.empty())
        return listLetters[size_t(e - listFirst) % listLetters.size()];
    return 0;
}

CreateCopiesOutcome CreateCopies(CVzfDoc &doc, kx_OBJ pattern, int e, const std::vector<kx_OBJ> &newSupports,
                                 const QString &baseName, int s, bool takeDisplay) {
    CreateCopiesOutcome out;
    kx_MODEL model = doc.Model();
    const int n = int(newSupports.size());
    QByteArray base = baseName.toLatin1();
    // Numbers past the largest index make names too long to make.
    const qint64 last64 = qint64(s) + n - 1;
    // The last index is worked out in 64 bits because s + n - 1 can overflow an int. Start 8 with
    // 5 new supports gives 12.
    const bool countable = last64 <= std::numeric_limits<int>::max();
    const int last = countable ? int(last64) : 0;
    const QString tooLong =
        QStringLiteral("The proposed names would be\ntoo long (over %1 characters).").arg(16);
    // The uncountable case is refused before the kernel looks for free names, since last is then
    // only a placeholder 0.
    if (base == "*") {
        if (!countable) {
            out.refusal = tooLong;
            return out;
        }
        char name[64] = {0};
        kx_MakeUniqueNameSet(model, "", s, last, nullptr, name);
        base = name;
    }
    if (kx_ValidForObjectName(base.constData()) != 0) {
        out.refusal =
            QStringLiteral("The proposed base name '%1' has\none or more illegal characters.").arg(baseName);
        return out;
    }
    // The length check uses the digits of the last index, the longest of a range counting up from
    // zero or more. Base "PT" with last index 12 needs 2 + 2 = 4 of the 16 characters.
    const int digits = int(QByteArray::number(last < 0 ? 0 : last).size());
    if (!countable || base.size() + digits > 16) {
        out.refusal = tooLong;
        return out;
    }
    if (!kx_IsNameSetUnique(model, base.constData(), s, last, nullptr, 2)) {
        out.refusal = QStringLiteral("One or more names in the proposed\nname set are already in use.");
        return out;
    }
    const char letter = CopiedSupportLetter(pattern, e);
    kx_OBJ replaced = nullptr;
    kx_GetObjectSup(pattern, e, &replaced);
    SDAH candidates{0, nullptr};
    // The pattern goes in first, so fewer than two candidates means that no new support qualified.
    kx_AppendToSDAH(&candidates, pattern);
    for (kx_OBJ o : newSupports)
        if (o && kx_CanServeAs(o, letter, 0)) kx_AppendToSDAH(&candidates, o);
    if (candidates.count < 2) {
        kx_RedimSDAH(&candidates, 0);
        out.refusal = QStringLiteral("None of the selected 'New supports' qualify\nas a replacement for %1.")
                          .arg(CVzfDoc::ObjectTypeAndName(replaced));
        return out;
    }
    SDAH copies{0, nullptr};
    const int made = kx_CreateCopiesMakeCopies(&candidates, letter, e, base.constData(), s, takeDisplay ? 1 : 0,
                                               &copies);
    kx_RedimSDAH(&candidates, 0);
    // The list may hold null entries, which are left out of the result and of the count reported.
    for (int i = 0; i < copies.count; ++i)
        if (copies.data[i]) out.copies.push_back(copies.data[i]);
    kx_RedimSDAH(&copies, 0);
    if (made >= 1 && !out.copies.empty()) {
        doc.ClearSelection();
        for (kx_OBJ o : out.copies) doc.AppendToSelection(o);
        const int k = int(out.copies.size());
        EditTransaction t(doc, QString::asprintf("Create/Copies created %d object%s.", k, k == 1 ? "" : "s"));
        t.Commit();
    }
    const int k = int(out.copies.size());
    out.report = QString::asprintf("%d object%s created.\n", k, k == 1 ? " was" : "s were");
    // At most eight copies are named; from the ninth on, one closing line stands for the rest.
    for (int i = 0; i < k && i < 8; ++i) out.report += CVzfDoc::ObjectTypeAndName(out.copies[size_t(i)]) + '\n';
    if (k > 8) out.report += QStringLiteral("  -- more --");
    return out;
}
