// The offsets of a model document: its offsets state, the check and the
// station file before an offsets view, and the offsets files.
#include "document/offsets.h"

#include "document/atomic_file.h"
#include "document/regular_file.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"

#include <kxkernel/contours.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/model.h>
#include <kxkernel/offsets.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdio.h>
#include <unistd.h>

namespace {

SDAI ToKernel(const std::vector<int> &v) {
    SDAI a{0, nullptr};
    for (int x : v)
        kx_AppendToSDAI(&a, x);
    return a;
}

// The text a file stream writes into memory, for writers that take a FILE.
class MemoryStream {
public:
    MemoryStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream() {
        if (m_file) std::fclose(m_file);
        std::free(m_data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;
    FILE *file() const { return m_file; }
    // Closes the stream; false when its text could not be kept.
    bool finish() {
        const bool ok = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    FILE *m_file;
};

// Writes the offsets table of a station file to the target through a
// temporary file beside it. The kernel's code, KX_ERR_DISK_WRITE when the
// target cannot be replaced.
int WriteOffsetsTable(kx_MODEL model, FILE *wireframe, const SDAI &ends, const SDAI &knuckles,
                      const SDAI *omit, const QString &target, int layout, int &stations, int &maxPoints,
                      int &total, int &ratioFlag, double *ratioPlace) {
    MemoryStream text;
    if (!text.file()) return KX_ERR_DISK_WRITE;
    char title[300] = {0};
    kx_GetModelTitle(model, title);
    std::rewind(wireframe);
    const int rc =
        kx_SaveOffsets(model, wireframe, &ends, &knuckles, omit, text.file(), kx_GetModelPlaces(model), title,
                       layout, &stations, &maxPoints, &total, &ratioFlag, ratioPlace);
    if (!text.finish()) return KX_ERR_DISK_WRITE;
    if (rc != 0) return rc;
    // A table without a station is no offsets file: the file that is there
    // stays, and nobody is told it was saved. The writer keeps a station
    // that has lines and is not in the list to leave out.
    int written = 0;
    for (int st = 1, prev = 0; st <= ends.count; ++st) {
        const int end = kx_GetAtSDAI(&ends, st - 1);
        bool omitted = false;
        for (int i = 0; omit && i < omit->count && !omitted; ++i)
            omitted = kx_GetAtSDAI(omit, i) == st;
        if (end > prev && !omitted) ++written;
        prev = end;
    }
    if (written == 0) return kOffsetsNoStations;
    AtomicFile out(target);
    if (!out.open() || !out.write(text.data(), text.size()) || !out.commit()) return KX_ERR_DISK_WRITE;
    return 0;
}

QString RatioWarningText(double x) {
    return QString::asprintf("WARNING: The X-intervals fail the 4:1 ratio rule\nfor PIAS offsets. "
                             "The problem is around X = %.3f",
                             x);
}

} // namespace

OffsetsState &OffsetsStateOf(CVzfDoc *doc) {
    auto *holder = doc->findChild<COffsetsStateHolder *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new COffsetsStateHolder(doc);
    return holder->state;
}

QString OfferedOffsetsGap(double modelSize, int places) {
    return QString::asprintf("%.*f", 2 * std::max(places, 0), 0.001 * modelSize);
}

QString OffsetsRatioWarning(double x) { return RatioWarningText(x); }

int PrepareOffsetsStations(CVzfDoc *doc, QString &stationFile) {
    OffsetsState &st = OffsetsStateOf(doc);
    kx_MODEL model = doc->Model();
    // Transverse contours that are visible on a layer that is on, and
    // whether any of them cuts a surface (has lines).
    SDAH list{0, nullptr};
    const int count = model ? kx_ContoursQualifyingForOffsets(model, &list) : 0;
    bool cuts = false;
    for (int i = 0; i < count && !cuts; ++i)
        cuts = kx_GetTableChainNumNodes(kx_GetAtSDAH(&list, i)) > 0;
    kx_RedimSDAH(&list, 0);
    auto refuse = [&](int code, const QString &text) {
        if (st.automation)
            st.result = code;
        else
            doc->Host().Tell(text + QLatin1String(kOffsetsNotOpened));
        return 1;
    };
    if (count == 0)
        return refuse(1, QStringLiteral("There are no visible X-contours, transverse CvContours\n"
                                        "or tranverse Contours in the model."));
    if (!cuts)
        return refuse(2, QStringLiteral("The X-contours, transverse CvContours\n"
                                        "or tranverse Contours in the model\n do not cut any surfaces."));

    // The view's station file: a new name of our own in the program's
    // private temporary folder, made exclusively so that nobody else's file
    // is taken over; none when that folder cannot be made (never the root
    // folder that an empty folder name would give).
    const QString folder = PrivateTempFolder();
    QTemporaryFile file(folder + QStringLiteral("/~VZFXXXXXX.3DA"));
    file.setAutoRemove(false);
    if (folder.isEmpty() || !file.open()) {
        const QString text =
            QStringLiteral("Can't open file %1 for output.\n Creation of offsets aborted.")
                .arg(folder.isEmpty() ? QStringLiteral("~VZFXXXXXX.3DA") : file.fileTemplate());
        if (st.automation)
            st.result = KX_ERR_OPEN_FILE;
        else
            doc->Host().Tell(text);
        return 1;
    }
    const QString name = file.fileName();
    file.close();

    if (st.automation) {
        st.fileName = name;
        st.chosen = true;
    }
    stationFile = name;
    return 0;
}

QString OffsetsLimitsText(int stations, int maxPoints, int total) {
    if (stations <= 60 && maxPoints <= 60 && total <= 2999) return {};
    QString text =
        QStringLiteral("The offsets file exceeds the OFE limits of older hydrostatics programs:\n");
    if (stations > 60) text += QString::asprintf(" %d stations (limit 60)\n", stations);
    if (maxPoints > 60) text += QString::asprintf(" %d points per station (limit 60)\n", maxPoints);
    if (total > 2999) text += QString::asprintf(" %d total points + stations (limit 2999)\n", total);
    return text;
}

int SaveOffsetsFile(CVzfDoc *doc, const QString &fileName, double gap, int layout, bool leaveOutBad,
                    QString *warning) {
    if (warning) warning->clear();
    if (!doc || !doc->Model() || fileName.isEmpty()) return KX_ERR_OPEN_FILE;
    kx_MODEL model = doc->Model();
    const OffsetsState &st = OffsetsStateOf(doc);
    if (!(gap > 0)) gap = 0.001 * kx_GetModelSize(model);
    // The station file is private to this call (an anonymous temporary
    // file), so that no caller reaches another's file through its name.
    FILE *wireframe = std::tmpfile();
    if (!wireframe) return KX_ERR_OPEN_FILE;
    SDAI ends{0, nullptr}, bad{0, nullptr}, knuckles{0, nullptr};
    SDAF badX{0, nullptr};
    int bits = 0;
    int rc = kx_Make3DAofOffsets(model, gap, st.addDeck ? 1 : 0, st.addBottom ? 1 : 0, wireframe, &ends,
                                 &bits, &bad, &badX, &knuckles);
    if (rc == 0) {
        int stations = 0, maxPoints = 0, total = 0, ratioFlag = 0;
        double ratioPlace[3] = {0, 0, 0}; // the writer gives a whole point
        rc = WriteOffsetsTable(model, wireframe, ends, knuckles, leaveOutBad ? &bad : nullptr, fileName,
                               layout, stations, maxPoints, total, ratioFlag, ratioPlace);
        if (rc == 0 && warning && ratioFlag == 1) *warning = RatioWarningText(ratioPlace[0]);
    }
    std::fclose(wireframe);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAF(&badX, 0);
    return rc;
}

int WriteOffsetsStationFile(CVzfDoc *doc, const QString &fileName, OffsetsStations &made, int &problems) {
    made = OffsetsStations{};
    made.fileName = fileName;
    problems = 0;
    if (!doc || !doc->Model() || fileName.isEmpty()) return KX_ERR_OPEN_FILE;
    kx_MODEL model = doc->Model();
    const OffsetsState &st = OffsetsStateOf(doc);
    const double gap = st.gap > 0 ? double(st.gap) : 0.001 * kx_GetModelSize(model);
    AtomicStream out(fileName);
    FILE *f = out.open();
    if (!f) return KX_ERR_OPEN_FILE;
    SDAI ends{0, nullptr}, bad{0, nullptr}, knuckles{0, nullptr};
    SDAF badX{0, nullptr};
    int rc = kx_Make3DAofOffsets(model, gap, st.addDeck ? 1 : 0, st.addBottom ? 1 : 0, f, &ends, &problems, &bad,
                                 &badX, &knuckles);
    if (rc == 0 && !out.commit()) rc = KX_ERR_DISK_WRITE;
    made.stationEnds.assign(ends.data, ends.data + ends.count);
    made.knuckles.assign(knuckles.data, knuckles.data + knuckles.count);
    made.badStations.assign(bad.data, bad.data + bad.count);
    for (int i = 0; i < badX.count; ++i)
        made.badX.push_back(static_cast<float>(badX.data[i]));
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&bad, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAF(&badX, 0);
    return rc;
}

namespace {
// The host's flag (that of the message boxes) that makes the second button,
// No of Yes/No, the one Return presses.
constexpr int kAskSecondDefault = 0x100;
} // namespace

QString BadStationsQuestion(const std::vector<int> &bad, const std::vector<float> &badX, int stationCount) {
    const int count = static_cast<int>(bad.size());
    QString q = QString::asprintf("There %s %d bad station%s in the offsets. Do you\n"
                                  "want to exclude bad stations from the exported file?\n",
                                  count == 1 ? "is" : "are", count, count == 1 ? "" : "s");
    q += QStringLiteral("\nBad stations:\n");
    const int shown = std::min(count, 15);
    for (int i = 0; i < shown; ++i) {
        const double x = i < static_cast<int>(badX.size()) ? badX[size_t(i)] : 0.0;
        q += QString::asprintf("#%d X=%7.3f;  ", bad[size_t(i)], x);
        if ((i + 1) % 3 == 0 || i == shown - 1) q += QLatin1Char('\n');
    }
    if (shown < count) q += QStringLiteral("  --more--\n");
    // The ends of the hull are its first and last stations: without them
    // the exported hull ends at the next station kept.
    QStringList ends;
    for (int s : bad)
        if ((s == 1 || s == stationCount) && !ends.contains(QString::number(s))) ends << QString::number(s);
    if (count == stationCount)
        q += QStringLiteral("\nEvery station is bad: leaving them out leaves nothing to export.\n");
    else if (!ends.isEmpty())
        q += QStringLiteral("\nStation%1 %2 %3 the end%1 of the hull: leaving %4 out makes the exported hull "
                            "shorter, and its volume smaller.\n")
                 .arg(ends.size() == 1 ? QString() : QStringLiteral("s"), ends.join(QStringLiteral(" and ")),
                      ends.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                      ends.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    else
        q += QStringLiteral("\nLeaving them out joins the stations on either side of each with a straight "
                            "run.\n");
    q += QStringLiteral("Answer No to keep every station.\n");
    return q;
}

int SaveOffsetsFromStations(CVzfDoc *doc, const OffsetsStations &stations, int layout) {
    if (!doc || !doc->Model() || layout < 1 || layout > 3) return 1;
    DocHost &host = doc->Host();
    static const char *exts[3] = {"OFE", "OF4", "TXT"};
    static const char *filters[3] = {"Norvane OFE", "Norvane OF4", "SARC ASCPIAS"};
    static const char *labels[3] = {"OFE: ", "OF4: ", "ASCPIAS: "};
    const QString ext = QLatin1String(exts[layout - 1]);

    bool leaveOut = false;
    if (!stations.badStations.empty()) {
        const QString q = BadStationsQuestion(stations.badStations, stations.badX,
                                              static_cast<int>(stations.stationEnds.size()));
        // Return answers No: every station is kept unless the user asks.
        leaveOut = host.Ask(q, {}, kAskYesNo | kAskQuestion | kAskSecondDefault) == kAnswerYes;
    }
    QString suggested = doc->GetPathName();
    if (!suggested.isEmpty())
        suggested = QFileInfo(suggested).path() + QLatin1Char('/') + QFileInfo(suggested).completeBaseName() +
                    QLatin1Char('.') + ext;
    const QString path = host.ChooseFile({true,
                                          QStringLiteral("Save As"),
                                          suggested,
                                          {{QLatin1String(filters[layout - 1]), QStringLiteral("*.") + ext}},
                                          ext});
    if (path.isEmpty()) return 1;

    kx_MODEL model = doc->Model();
    // Only a regular file is read: a FIFO or a device named here would
    // block or never end.
    const int fd = OpenRegularFileForRead(stations.fileName);
    FILE *wireframe = fd < 0 ? nullptr : ::fdopen(fd, "r");
    if (!wireframe && fd >= 0) ::close(fd);
    if (!wireframe) {
        host.Tell(QStringLiteral("Cannot open file %1 for reading.").arg(stations.fileName));
        return 1;
    }
    SDAI ends = ToKernel(stations.stationEnds), knuckles = ToKernel(stations.knuckles),
         bad = ToKernel(stations.badStations);
    int count = 0, maxPoints = 0, total = 0, ratioFlag = 0;
    double ratioPlace[3] = {0, 0, 0}; // the writer gives a whole point
    const int rc = WriteOffsetsTable(model, wireframe, ends, knuckles, leaveOut ? &bad : nullptr, path,
                                     layout, count, maxPoints, total, ratioFlag, ratioPlace);
    std::fclose(wireframe);
    kx_RedimSDAI(&ends, 0);
    kx_RedimSDAI(&knuckles, 0);
    kx_RedimSDAI(&bad, 0);
    if (rc != 0) {
        // Nothing was written: say so, never "saved".
        if (rc == kOffsetsNoStations)
            host.Tell(QStringLiteral("There are no stations to write to offset file %1%2. File not saved.")
                          .arg(path, leaveOut ? QStringLiteral(": every station is bad, and the bad stations "
                                                               "were left out")
                                              : QString()),
                      kAskError);
        else
            host.Tell(
                rc == KX_ERR_EVALUATION_STOPPED
                    ? QStringLiteral("Saving offset file %1 was stopped before it finished. File not saved.")
                          .arg(path)
                    : QStringLiteral("Error occurred while saving offset file %1. File not saved.").arg(path),
                kAskError);
        return rc;
    }
    // The writer's line count of OFE and ASCPIAS includes the line that
    // gives the number of stations; the limit is on the station and point
    // lines the file holds.
    const int held = layout == 2 ? total : std::max(0, total - 1);
    const QString limits = OffsetsLimitsText(count, maxPoints, held);
    if (!limits.isEmpty()) host.Tell(limits);
    if (ratioFlag == 1) {
        host.Beep(kAskWarning);
        host.Tell(RatioWarningText(ratioPlace[0]), kAskWarning);
    }
    doc->WriteHistory(QStringLiteral("Files/Save Offsets/Save ") + QLatin1String(labels[layout - 1]) + path);
    if (doc->Env().settings.saveDialogs) host.Tell(QStringLiteral("File saved: ") + path);
    return 0;
}
