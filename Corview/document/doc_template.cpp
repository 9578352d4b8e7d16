/*
 * Decides whether a path may be opened as a model, and opens it into a new document. MatchDocType
 * compares the path with the open documents before it looks at the extension. OpenDocumentFile
 * does not call it, so a caller that needs those checks makes them first. When opening or framing
 * fails, the new document is deleted and null is returned.
 */
#include "document/doc_template.h"

#include "document/vzf_doc.h"

#include <algorithm>

const char *CVzfDocTemplate::DocString() {
    return "\nModel\nPlaceholder\nVesmar Models (*.vz2)\n.vz2\nVesmarModel\nVesmar 3D Model";
}

CVzfDocTemplate::Confidence CVzfDocTemplate::MatchDocType(const QString &path, CVzfDoc **match) const {
    *match = nullptr;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? QString() : path.left(dot);
    // Names are compared as the file system does: on Linux HULLM.vz2 and
    // hullm.vz2 are two files, and so are their side files (HULLM.HST and
    // hullm.HST), so neither check may ignore case.
    for (CVzfDoc *doc : Documents()) {
        const QString docPath = doc->GetPathName();
        if (docPath.isEmpty()) continue;
        // The full path is compared before the base, because an already open file also has an
        // equal base and would be refused instead of matched.
        if (docPath == path) {
            *match = doc;
            return yesAlreadyOpen;
        }
        const int d = docPath.lastIndexOf(QLatin1Char('.'));
        const QString docBase = d < 0 ? QString() : docPath.left(d);
        if (docBase == base) {
            Host().Ask(
                QStringLiteral("Cannot simultaneously open two files from the same directory that differ "
                               "only by extension."),
                QString(), kAskInformation);
            return noAttempt;
        }
    }
    const QString ext = dot < 0 ? path : path.mid(dot + 1);
    if (ext.compare(QLatin1String("VZF"), Qt::CaseInsensitive) != 0 &&
        ext.compare(QLatin1String("VZ2"), Qt::CaseInsensitive) != 0 &&
        ext.compare(QLatin1String("VC2"), Qt::CaseInsensitive) != 0) {
        Host().Beep(kAskInformation);
        Host().Ask(QStringLiteral("Cannot open files with extensions\n other than .VZF,.VZ2 or .VC2"),
                   QString(), kAskInformation);
        return noAttempt;
    }
    return yesNative;
}

CVzfDoc *CVzfDocTemplate::OpenDocumentFile(const QString &path, bool) {
    auto *doc = new CVzfDoc(this);
    if (path.isEmpty()) {
        if (!doc->OnNewDocument()) {
            delete doc;
            return nullptr;
        }
    } else {
        // The busy state ends with this block, on failure as well, and so before a frame is
        // created.
        BusyScope wait(Host());
        if (!doc->OnOpenDocument(path)) {
            // Frames go while the document they belong to still exists.
            if (destroyFrames) destroyFrames(doc);
            delete doc;
            return nullptr;
        }
    }
    if (createFrame && !createFrame(doc)) {
        Host().Ask(QStringLiteral("Failed to create empty document."));
        doc->DeleteContents();
        delete doc;
        return nullptr;
    }
    return doc;
}
