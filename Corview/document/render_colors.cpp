#include "document/render_colors.h"

#include "document/regular_file.h"
#include "document/vzf_doc.h"

#include <kxkernel/array.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/object.h>

#include <QFile>
#include <QObject>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One coloured surface: its handle, followed through renames and
// replacements; its names, the newest first, by which it is found again
// when the model is reloaded (every handle changes then, and an undone
// rename brings an older name back); and its table of 32-bit colour
// components. A surface that was destroyed keeps its table without a handle
// until a reload brings an object of one of its names back.
struct ColourTable {
    kx_OBJ object = nullptr;
    QList<QByteArray> names;
    s_Array table{};
    ColourTable() { kx_InitializeArray(&table, kx_ARRAY_INT); }
    ~ColourTable() { kx_Redim(&table, 0); }
    ColourTable(const ColourTable &) = delete;
    ColourTable &operator=(const ColourTable &) = delete;
};

// The tables of one document, kept as a child object so that they go with
// the document.
class RenderColorStore : public QObject {
public:
    explicit RenderColorStore(CVzfDoc *doc) : QObject(doc) {
        setObjectName(QStringLiteral("RenderColorStore"));
        // A deleted surface takes its colours with it: a surface made later
        // under its name does not find them. (A model read again destroys
        // no object of the document's model, so reloads keep the tables.)
        connect(doc, &CVzfDoc::objectDestroyed, this, [this](void *object) {
            tables.erase(std::remove_if(tables.begin(), tables.end(),
                                        [object](const std::unique_ptr<ColourTable> &t) { return t->object == object; }),
                         tables.end());
        });
        connect(doc, &CVzfDoc::objectReplaced, this, [this](void *oldObject, void *newObject) {
            for (auto &t : tables)
                if (t->object == oldObject) t->object = static_cast<kx_OBJ>(newObject);
        });
        // The names as they are when the model goes: a surface renamed since
        // the file was read is found by its new name.
        connect(doc, &CVzfDoc::aboutToReplaceModel, this, [this] {
            for (auto &t : tables) {
                if (!t->object) continue;
                const QByteArray now = kx_GetObjectName(t->object);
                t->names.removeAll(now);
                t->names.prepend(now);
            }
        });
        connect(doc, &CVzfDoc::modelReplaced, this, [this, doc] {
            for (auto &t : tables) {
                t->object = nullptr;
                for (const QByteArray &name : t->names) {
                    kx_OBJ o = doc->Model() ? kx_GetObjectFromName(doc->Model(), name.constData()) : nullptr;
                    if (o && kx_GetTypeClass(kx_GetObjectType(o)) == KX_CLASS_SURFACE) {
                        t->object = o;
                        break;
                    }
                }
            }
        });
    }
    std::vector<std::unique_ptr<ColourTable>> tables;
};

RenderColorStore *StoreOf(const CVzfDoc *doc, bool create) {
    if (!doc) return nullptr;
    for (QObject *c : doc->children())
        if (auto *s = dynamic_cast<RenderColorStore *>(c)) return s;
    return create ? new RenderColorStore(const_cast<CVzfDoc *>(doc)) : nullptr;
}

float g_transparency = 0.0f;
bool g_transparentDefault = false;

// A line read as the file's reader reads it: at most 254 characters with
// its newline, so that a longer line counts as two.
bool ReadPiece(QFile &f, QByteArray &line) {
    char buf[255];
    const qint64 n = f.readLine(buf, sizeof buf);
    if (n <= 0) return false;
    line = QByteArray(buf, int(n));
    return true;
}

QList<QByteArray> Fields(const QByteArray &line) { return line.simplified().split(' '); }

// A decimal integer field, 0 when it is not a number.
long long IntField(const QList<QByteArray> &f, int i) {
    if (i >= f.size()) return 0;
    bool ok = false;
    const long long v = f[i].toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

int ReadRenderColors(CVzfDoc *doc, const QString &path, QString *error) {
    if (error) error->clear();
    if (!doc || !doc->Model()) return 0;
    QFile f(path);
    if (!OpenRegularRead(f)) return 0;
    auto refuse = [&](const QString &why) {
        if (error) *error = QStringLiteral("The render colors file %1 is not used: %2").arg(path, why);
        return -1;
    };
    std::vector<std::unique_ptr<ColourTable>> read;
    QByteArray line;
    while (ReadPiece(f, line)) {
        const QList<QByteArray> nameFields = Fields(line);
        if (nameFields.isEmpty() || nameFields[0].isEmpty()) break; // an empty name line ends the file
        const QByteArray name = nameFields[0];
        kx_OBJ object = kx_GetObjectFromName(doc->Model(), name.constData());
        const bool taken = object && kx_GetTypeClass(kx_GetObjectType(object)) == KX_CLASS_SURFACE;
        if (!ReadPiece(f, line)) return refuse(QStringLiteral("it ends after the name %1.").arg(QString::fromLatin1(name)));
        const QList<QByteArray> range = Fields(line);
        bool ok0 = false, ok1 = false, ok2 = false;
        const long long first = range.size() > 0 ? range[0].toLongLong(&ok0) : 0;
        const long long lastU = range.size() > 1 ? range[1].toLongLong(&ok1) : 0;
        const long long lastV = range.size() > 2 ? range[2].toLongLong(&ok2) : 0;
        if (!ok0 || !ok1 || !ok2 || lastU < first || lastV < first)
            return refuse(QStringLiteral("the range line of %1 is not three integers f, u, v with u and v "
                                         "not below f.")
                              .arg(QString::fromLatin1(name)));
        const long long lines = (lastU - first + 1) * (lastV - first + 1);
        std::unique_ptr<ColourTable> table;
        if (taken) {
            // The table must be that of the surface as it is now: a colour per
            // table point (from 0) or per cell (from 1) of its intervals.
            int uDiv = 0, uSub = 0, vDiv = 0, vSub = 0, fifth = 0;
            kx_SurfDivn(object, 1, &uDiv, &uSub, &vDiv, &vSub, &fifth);
            const long long nu = (long long)uDiv * uSub, nv = (long long)vDiv * vSub;
            if ((first != 0 && first != 1) || lastU != nu || lastV != nv)
                return refuse(QStringLiteral("the colors of surface %1 run from %2 to %3 by %2 to %4, but the "
                                             "surface has %5 by %6 table intervals (from 0 for a color a point, "
                                             "from 1 for a color a cell).")
                                  .arg(QString::fromLatin1(name))
                                  .arg(first)
                                  .arg(lastU)
                                  .arg(lastV)
                                  .arg(nu)
                                  .arg(nv));
            table = std::make_unique<ColourTable>();
            table->object = object;
            table->names = {name};
            if (kx_Redim(&table->table, 3, int(first), int(lastU), int(first), int(lastV), 0, 2) != 0)
                return refuse(QStringLiteral("there is not enough memory for the colors of %1.")
                                  .arg(QString::fromLatin1(name)));
        }
        // The colour lines, u index outer, v index inner (a block that is not
        // taken is passed over).
        for (long long k = 0; k < lines; ++k) {
            if (!ReadPiece(f, line))
                return refuse(QStringLiteral("it ends inside the colors of %1.").arg(QString::fromLatin1(name)));
            if (!table) continue;
            const QList<QByteArray> c = Fields(line);
            const int i = int(first + k / (lastV - first + 1)), j = int(first + k % (lastV - first + 1));
            for (int m = 0; m < 3; ++m) {
                const long long value = IntField(c, 2 + m);
                if (value < 0 || value > 255)
                    return refuse(QStringLiteral("a color of %1 is %2, outside 0 to 255.")
                                      .arg(QString::fromLatin1(name))
                                      .arg(value));
                kx_SetArray(&table->table, i, j, m, int32_t(value));
            }
        }
        if (table) read.push_back(std::move(table));
    }
    RenderColorStore *store = StoreOf(doc, true);
    store->tables = std::move(read);
    return int(store->tables.size());
}

int GetRenderColorCount(const CVzfDoc *doc) {
    const RenderColorStore *s = StoreOf(doc, false);
    return s ? int(s->tables.size()) : 0;
}

int GetRenderColors(const CVzfDoc *doc, kx_OBJ surface, const s_Array **table) {
    const RenderColorStore *s = StoreOf(doc, false);
    if (!s || !surface || !doc->Model()) return 0;
    for (const auto &t : s->tables) {
        if (t->object != surface) continue;
        int uDiv = 0, uSub = 0, vDiv = 0, vSub = 0, fifth = 0;
        if (!kx_SurfDivn(surface, 1, &uDiv, &uSub, &vDiv, &vSub, &fifth)) return 0;
        if (kx_UBound(&t->table, 1) != uDiv * uSub || kx_UBound(&t->table, 2) != vDiv * vSub) return 0;
        if (table) *table = &t->table;
        return 1;
    }
    return 0;
}

void ClearRenderColors(CVzfDoc *doc) {
    if (RenderColorStore *s = StoreOf(doc, false)) s->tables.clear();
}

void SetRenderTransparency(float value) { g_transparency = std::clamp(value, 0.0f, 1.0f); }
float RenderTransparency() { return g_transparency; }
void SetRenderTransparentDefault(bool on) { g_transparentDefault = on; }
bool RenderTransparentDefault() { return g_transparentDefault; }
