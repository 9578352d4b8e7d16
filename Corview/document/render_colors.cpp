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
#include <climits>
#include <cstring>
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

int ReadRenderColors(CVzfDoc *doc, const QString &path) {
    if (!doc || !doc->Model()) return 0;
    QFile f(path);
    if (!OpenRegularRead(f)) return 0;
    // Whatever the file holds, the colours of the file read before go.
    RenderColorStore *store = StoreOf(doc, true);
    store->tables.clear();
    QByteArray line;
    while (ReadPiece(f, line)) {
        const QList<QByteArray> nameFields = Fields(line);
        if (nameFields.isEmpty() || nameFields[0].isEmpty()) break; // an empty name line ends the file
        const QByteArray name = nameFields[0];
        kx_OBJ object = kx_GetObjectFromName(doc->Model(), name.constData());
        bool taken = object && kx_GetTypeClass(kx_GetObjectType(object)) == KX_CLASS_SURFACE;
        if (!ReadPiece(f, line)) break;
        const QList<QByteArray> range = Fields(line);
        const long long first = IntField(range, 0), lastU = IntField(range, 1), lastV = IntField(range, 2);
        // Indices beyond an int cannot be those of a table: such a block
        // cannot be passed over either, so the reading ends there.
        if (first < INT_MIN || lastU > INT_MAX || lastV > INT_MAX) break;
        const long long rows = lastU >= first ? lastU - first + 1 : 0;
        const long long columns = lastV >= first ? lastV - first + 1 : 0;
        const long long lines = columns && rows > LLONG_MAX / columns ? LLONG_MAX : rows * columns;
        // Every colour line takes a byte at least: a block that asks for more
        // lines than the file has bytes left ends inside the file. Its table
        // is made only while it stays small, so that a count in the file
        // cannot make us allocate without bound.
        const long long left = std::max<long long>(0, f.size() - f.pos());
        constexpr long long kShortBlockLines = 1 << 20;
        if (lines == 0 || (lines > left && lines > kShortBlockLines)) taken = false;
        std::unique_ptr<ColourTable> table;
        if (taken) {
            table = std::make_unique<ColourTable>();
            table->object = object;
            table->names = {name};
            if (kx_Redim(&table->table, 3, int(first), int(lastU), int(first), int(lastV), 0, 2) != 0)
                table.reset();
            else
                std::memset(table->table.data, 0, size_t(lines) * 3 * sizeof(int32_t));
        }
        // The colour lines, u index outer, v index inner, also of a block
        // that is not taken, which is passed over. Entries the file does not
        // reach stay 0.
        bool ended = false;
        for (long long k = 0; k < lines; ++k) {
            if (!ReadPiece(f, line)) {
                ended = true;
                break;
            }
            if (!table) continue;
            const QList<QByteArray> c = Fields(line);
            const int i = int(first + k / columns), j = int(first + k % columns);
            for (int m = 0; m < 3; ++m)
                kx_SetArray(&table->table, i, j, m, int32_t(std::clamp<long long>(IntField(c, 2 + m), 0, 255)));
        }
        if (table) store->tables.push_back(std::move(table));
        if (ended) break;
    }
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
