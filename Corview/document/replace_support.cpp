/*
 * Moves the dependents of one object to another through the kernel and can then delete the old
 * object and pass its name on. One pair test serves both callers: the menu state tries it in both
 * directions, the replacement in the given one. Once the kernel has made the swap, views, history
 * and selection are brought into line and the edit transaction is committed.
 */
#include "document/replace_support.h"

#include "document/edit_transaction.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/object.h>
#include <kxkernel/replace.h>

bool CanEditReplace(CVzfDoc &doc) {
    if (doc.GetCurrentSelectionSetSize() != 2) return false;
    kx_OBJ a = doc.GetSelectedObject(0), b = doc.GetSelectedObject(1);
    // Selection order does not say which object is the old support, so either direction will do.
    return IsReplacementPair(b, a) || IsReplacementPair(a, b);
}

bool IsReplacementPair(kx_OBJ oldSupport, kx_OBJ newSupport) {
    if (!oldSupport || !newSupport || oldSupport == newSupport || kx_IsSystemObject(oldSupport) ||
        kx_IsSystemObject(newSupport))
        return false;
    int canDelete = 0;
    return kx_CanReplace(oldSupport, newSupport, &canDelete) != 0;
}

QString DescribeSupport(kx_OBJ o) {
    if (!o) return {};
    return QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))) + QLatin1Char(' ') +
           QString::fromLatin1(kx_GetObjectName(o));
}

bool ReplaceSupport(CVzfDoc &doc, kx_OBJ oldSupport, kx_OBJ newSupport, bool deleteOld, bool transferName) {
    // The kernel is asked first: a replacement it refuses is never tried.
    int canDelete = 0;
    if (!IsReplacementPair(oldSupport, newSupport)) return false;
    if (!kx_ReplaceObject2(oldSupport, newSupport, &canDelete)) return false;
    // The views follow the new support where they showed the old one.
    doc.RefreshViewsForReplacement(oldSupport, newSupport);
    EditTransaction t(doc, QString(), HINT_MODEL_CHANGED);
    t.Touch(newSupport);
    // Taken before the rename below, so the last history line can still show the former name.
    const QString newText = DescribeSupport(newSupport);
    doc.WriteHistory(QStringLiteral("%1 has adopted the dependents of %2").arg(newText, DescribeSupport(oldSupport)));
    // The old support goes only when nothing depends on it any more.
    if (deleteOld && canDelete && kx_NDependents(oldSupport) == 0) {
        // The name is copied while the old object still exists, and handed on after the delete, so
        // two objects do not hold it at once.
        const QByteArray oldName = kx_GetObjectName(oldSupport);
        doc.RemoveFromSelection(oldSupport);
        doc.Editor().DeleteObject(oldSupport);
        if (transferName && kx_SetObjectName(newSupport, oldName.constData()) == 0)
            doc.WriteHistory(QStringLiteral("%1 was renamed %2.").arg(newText, QString::fromLatin1(oldName)));
    }
    t.Commit();
    return true;
}
