// KXObject: one kernel object of a model. Its identity and display
// properties, the queries of its geometry and its defining data. Members
// that change the model run a command of the program's table, whose handler
// makes the change through one edit transaction.
#include "automation/kx_objects.h"

#include "automation/auto_objects.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/clearance.h>
#include <kxkernel/contours.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/geomtypes.h>
#include <kxkernel/kxkernel_core.h>
#include <kxkernel/mesh.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/predicates.h>
#include <kxkernel/sda.h>
#include <kxkernel/strutil.h>
#include <kxkernel/surfaces.h>
#include <kxkernel/trimmed.h>
#include <kxkernel/value_rules.h>

#include <QDBusObjectPath>
#include <cmath>
#include <cstring>
#include <vector>

namespace corview::automation {

namespace {

// The entries stand in the same order as the member table the constructor hands to AutoObject,
// with OB_DEFAULT at the place of the nameless entry there. A member added to one list must go in
// at the same place in the other, or calls reach the wrong case.
enum ObjectMember {
    OB_APPLICATION = 1,
    OB_MODEL,
    OB_TABLE,
    OB_SUPPORTS,
    OB_FLOATS,
    OB_INTEGERS,
    OB_NAME,
    OB_ENTITYNAME,
    OB_ENTITYCLASSNAME,
    OB_TEXTREPRESENTATION,
    OB_COLOR,
    OB_VISIBILITY,
    OB_LAYER,
    OB_ISSYSTEMOBJECT,
    OB_WEIGHT,
    OB_BOUNDINGBOX,
    OB_CONTOURLINES,
    OB_ENTITYCLASS,
    OB_ENTITYSUBCLASS,
    OB_ENTITYTYPE,
    OB_USERDATA,
    OB_FIXEDSTRINGS,
    OB_FIXEDSUPPORTS,
    OB_FIXEDFLOATS,
    OB_FIXEDINTEGERS,
    OB_RELABEL,
    OB_CLOSESTPTINSURFTABLE,
    OB_EVALSURFACE,
    OB_EVALCURVE,
    OB_EVALPLANE,
    OB_ISCURVELINE,
    OB_ISSURFACEPLANAR,
    OB_CLEARANCE,
    OB_STRING,
    OB_TRIMSURFTRIANGLES,
    OB_VARIABLELISTITEMS,
    OB_DEFAULT,
    OB_ISCONTOURXYZ,
    OB_ORIENTATION,
    OB_CLASS,
    OB_SUBCLASS,
    OB_TYPE
};

// Indexed by the kernel's class number, 0 to 14. EntityClassName tests that range before it reads
// the table, so a new word here needs a new upper bound there.
const char *const kClassWords[] = {"None",       "Point",    "Curve",   "Surface", "Contour",
                                   "Plane",      "Frame",    "Solid",   "Shell",   "Real",
                                   "Objectlist", "Knotlist", "Relabel", "Graph",   "Trimesh"};

// A null string from the kernel becomes an empty QString, so the callers need no test of their
// own.
QString Latin(const char *s) { return QString::fromLatin1(s ? s : ""); }

// The template argument fixes the variant's type at 16 bits; a plain QVariant(v) would carry an
// int and the caller would receive another integer type.
QVariant I2(int v) { return QVariant::fromValue<qint16>(static_cast<qint16>(v)); }

// A one-dimensional array counted from 1. An empty vector gives the bounds 1 to 0, an array
// without elements.
QVariant Doubles1(const std::vector<double> &v) {
    QVariantList values;
    for (double d : v)
        values << d;
    return MakeAutoArray("R8", {1}, {static_cast<int>(v.size())}, values);
}

// A row-by-column array (1..rows, 1..columns), elements by row.
QVariant Doubles2(int rows, int columns, const std::vector<double> &byRow) {
    // The input runs row by row but the array is sent with its first index fastest, so the loops
    // go down each column in turn. With 2 rows and 3 columns, the input elements 0 to 5 leave in
    // the order 0, 3, 1, 4, 2, 5.
    QVariantList values;
    values.reserve(static_cast<qsizetype>(rows) * columns);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            values << byRow[static_cast<std::size_t>(r) * columns + c];
    return MakeAutoArray("R8", {1, 1}, {rows, columns}, values);
}

// The elements of a one-dimensional array argument; a refusal in words
// when the value is no such array, or an array of another element type
// than the one named (a list of variants is checked element by element).
QVariantList OneDim(const QVariant &v, int refusal, const char *type = nullptr) {
    // The values come back without their lower bound, so a caller that goes through them treats
    // arrays counted from 0 and from 1 alike. With no type named, the element type is not looked
    // at.
    AutoArray a;
    if (!ReadAutoArray(v, a) || a.Dims() != 1) RaiseObject(refusal);
    if (type && a.type != QLatin1String(type) && a.type != QLatin1String("VARIANT")) RaiseObject(refusal);
    return a.values;
}

// Name and String use this to refuse an object path before they try to turn a value into text.
bool IsPath(const QVariant &v) { return v.metaType() == QMetaType::fromType<QDBusObjectPath>(); }

// The indices are in the table's own bounds, not offsets from 0; this is why the callers add
// lower[1] or lower[2] to their counters.
double Element(const s_Array *t, int i, int j, int k) { return kx::A3(t, i, j, k); }

} // namespace

// The wrapper keeps a reference to the collection that owns it and the bare kernel handle. The
// handle says nothing about whether its object still exists; CheckAlive finds that out through the
// collection.
CKXObjectAuto::CKXObjectAuto(AutomationHost &host, CKXObjectsAuto &owner, kx_OBJ object)
    : AutoObject(host,
                 {{"Application", kGet},
                  {"Model", kGet},
                  {"Table", kGet},
                  {"Supports", kGet | kPut},
                  {"Floats", kGet | kPut},
                  {"Integers", kGet | kPut},
                  {"Name", kGet | kPut},
                  {"EntityName", kGet},
                  {"EntityClassName", kGet},
                  {"TextRepresentation", kGet},
                  {"Color", kGet | kPut},
                  {"Visibility", kGet | kPut},
                  {"Layer", kGet | kPut},
                  {"IsSystemObject", kGet},
                  {"Weight", kGet | kPut},
                  {"BoundingBox", kGet},
                  {"ContourLines", kGet},
                  {"EntityClass", kGet},
                  {"EntitySubclass", kGet},
                  {"EntityType", kGet},
                  {"UserData", kGet | kPut},
                  {"FixedStrings", kGet | kPut},
                  {"FixedSupports", kGet | kPut},
                  {"FixedFloats", kGet | kPut},
                  {"FixedIntegers", kGet | kPut},
                  {"Relabel", kGet | kPut},
                  {"ClosestPtInSurfTable", kMethod},
                  {"EvalSurface", kMethod},
                  {"EvalCurve", kMethod},
                  {"EvalPlane", kMethod},
                  {"IsCurveLine", kMethod},
                  {"IsSurfacePlanar", kMethod},
                  {"Clearance", kGet},
                  {"String", kGet | kPut},
                  {"TrimSurfTriangles", kGet},
                  {"VariableListItems", kGet | kPut},
                  {nullptr, 0, OB_NAME},
                  {"IsContourXYZ", kGet},
                  {"Orientation", kGet | kPut},
                  {"Class", kGet},
                  {"Subclass", kGet},
                  {"Type", kGet}},
                 OB_NAME),
      m_owner(owner), m_object(object) {}

void CKXObjectAuto::CheckAlive() {
    // The model must be open and this wrapper still its object's: once the
    // object is destroyed the wrapper's path no longer answers, and a
    // model read again replaces every wrapper.
    m_owner.Doc();
    // The wrapper's own path is looked up again and the answer is compared with the stored handle.
    // The comparison does not read through the handle, so it also works when the object behind it
    // has been destroyed.
    if (m_owner.ObjectOfPath(ObjectPath(Path())) != m_object) RaiseObject(11500);
}

// Sorts the member numbers into three handlers. Geometry gets no put flag because its members are
// declared as get or method in the table above. A number not listed here falls to Identity, whose
// own default refuses it.
QVariant CKXObjectAuto::Call(int number, bool put, const QVariantList &args) {
    switch (number) {
    case OB_TABLE:
    case OB_BOUNDINGBOX:
    case OB_CONTOURLINES:
    case OB_CLOSESTPTINSURFTABLE:
    case OB_EVALSURFACE:
    case OB_EVALCURVE:
    case OB_EVALPLANE:
    case OB_ISCURVELINE:
    case OB_ISSURFACEPLANAR:
    case OB_CLEARANCE:
    case OB_TRIMSURFTRIANGLES:
    case OB_ISCONTOURXYZ:
        return Geometry(number, args);
    case OB_SUPPORTS:
    case OB_FLOATS:
    case OB_INTEGERS:
    case OB_FIXEDSTRINGS:
    case OB_FIXEDSUPPORTS:
    case OB_FIXEDFLOATS:
    case OB_FIXEDINTEGERS:
    case OB_RELABEL:
    case OB_STRING:
    case OB_VARIABLELISTITEMS:
    case OB_ORIENTATION:
        return Defining(number, put, args);
    default:
        return Identity(number, put, args);
    }
}

// ---- Identity and display --------------------------------------------------------

QVariant CKXObjectAuto::Identity(int number, bool put, const QVariantList &args) {
    kx_OBJ o = m_object;
    CVzfDoc *doc = m_owner.Doc();
    // On a put the new value is the last argument, behind any index, so this holds for plain and
    // indexed members alike.
    const QVariant value = put ? args.last() : QVariant();
    // A put does not touch the kernel object here. It runs a named command with the object's
    // handle and the new value, and passes on the model's m_registerChanges setting. Each case
    // checks its value first, so that a refused value starts no command.
    const auto change = [&](const char *command, const QVariant &word) {
        RunCommand(QLatin1String(command), doc, {QVariant::fromValue<void *>(o), word},
                   m_owner.ModelAuto().m_registerChanges);
    };
    switch (number) {
    case OB_APPLICATION:
        // Each read makes a new Application object for the caller instead of handing out the
        // running one.
        return Host().NewApplication();
    case OB_MODEL:
        return ObjectPath(m_owner.ModelAuto().Path());
    case OB_NAME: {
        if (!put) return Latin(kx_GetObjectName(o));
        QString name;
        // Numbers are accepted as names. Fifteen significant digits keep a double such as 0.1 as
        // "0.1", where seventeen would give "0.10000000000000001"; a whole number such as 5.0
        // becomes "5". Object paths and lists are refused even if a conversion to text exists for
        // them.
        if (IsString(value))
            name = value.toString();
        else if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            name = QString::number(value.toDouble(), 'g', 15);
        else if (value.canConvert<QString>() && !IsPath(value) &&
                 value.metaType().id() != QMetaType::QVariantList)
            name = value.toString();
        else
            RaiseObject(12000);
        change("KXObject.Name", name);
        return {};
    }
    case OB_ENTITYNAME:
        return Latin(kx_GetTypeName(kx_GetObjectType(o)));
    case OB_ENTITYCLASSNAME: {
        const int c = kx_GetObjectClass(o);
        // Guards the index into kClassWords, which ends at 14.
        if (c < 0 || c > 14) RaiseObject(12014);
        return QString::fromLatin1(kClassWords[c]);
    }
    case OB_TEXTREPRESENTATION: {
        const int places = kx_GetModelPlaces(doc->Model());
        // The first call passes no buffer and is used for the length alone; the second writes the
        // text. The buffer has at least 8193 bytes and starts as zeros, with one byte beyond the
        // length for the terminator.
        const int size = kx_GetObjectSyntax(o, places, nullptr);
        std::vector<char> buffer(static_cast<std::size_t>(std::max(size, 8192)) + 1, '\0');
        kx_GetObjectSyntax(o, places, buffer.data());
        // Line breaks become spaces so that the answer is a single line; a carriage return
        // followed by a line feed leaves two spaces.
        kx_ChrSubs(buffer.data(), '\r', ' ');
        kx_ChrSubs(buffer.data(), '\n', ' ');
        return Latin(buffer.data());
    }
    case OB_COLOR:
        if (!put) return I2(kx_GetObjectColor(o));
        change("KXObject.Color", static_cast<int>(ToI2(value)));
        return {};
    case OB_VISIBILITY: {
        if (!put) return I2(kx_GetObjectVis(o));
        const qint16 vis = ToI2(value);
        // Which values are allowed depends on the object's type, so the kernel is asked with both.
        // The test comes before the command, so a refused value leaves the object as it was.
        if (!kx_IsValidVisibility(kx_GetObjectType(o), vis)) RaiseObject(12007);
        change("KXObject.Visibility", static_cast<int>(vis));
        return {};
    }
    case OB_LAYER: {
        if (!put) return I2(kx_GetObjectLayer(o));
        // Read at 32 bits, although a get answers 16, so that a large number such as 70000 reaches
        // the range test below and gets the layer's own refusal.
        const qint32 layer = ToI4(value);
        if (layer < 0 || layer > 255) RaiseObject(11007);
        change("KXObject.Layer", layer);
        return {};
    }
    case OB_ISSYSTEMOBJECT:
        return kx_IsSystemObject(o) != 0;
    case OB_WEIGHT:
        if (!put) return kx_GetObjectUnitWt(o);
        change("KXObject.Weight", ToR8(value));
        return {};
    // EntityClass and Class are two names for one value, as are the subclass and type pairs below.
    case OB_ENTITYCLASS:
    case OB_CLASS:
        return I2(kx_GetObjectClass(o));
    case OB_ENTITYSUBCLASS:
    case OB_SUBCLASS:
        // The subclass is a letter and is answered as its character code, so 'n' reads as 110. The
        // cast through unsigned char keeps a code above 127 from coming out negative.
        return I2(static_cast<unsigned char>(kx_GetObjectSubClass(o)));
    case OB_ENTITYTYPE:
    case OB_TYPE:
        return I2(kx_GetObjectType(o));
    case OB_USERDATA: {
        if (!put) return Latin(kx_GetObjectRemark(o));
        if (!IsString(value)) Raise(kErrTypeMismatch);
        const QString text = value.toString();
        // The length is counted in Latin-1, the encoding Latin() uses to read the remark back: 40
        // characters pass and 41 are refused. This test comes before the one for quotation marks,
        // so a text that fails both reports its length.
        if (text.toLatin1().size() > 40) RaiseObject(12025);
        if (text.contains(QLatin1Char('"'))) RaiseObject(12026);
        change("KXObject.UserData", text);
        return {};
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- Geometry ---------------------------------------------------------------------

namespace {

// The point of a point-like object, or false.
bool PointOf(kx_OBJ o, double p[3]) { return kx_EvalPoint(o, p) != 0; }

// Adds the point as one element, an array of three numbers, and not as three separate elements.
// The members with several results rely on this to keep one entry per result.
void ReturnPoint(QVariantList &out, const double p[3]) { out << Doubles1({p[0], p[1], p[2]}); }

int ClassOf(kx_OBJ o) { return kx_GetTypeClass(kx_GetObjectType(o)); }

} // namespace

// Answers the questions about an object's shape without changing its defining data. Where an
// object is of the wrong class or cannot be evaluated, the call ends in a numbered refusal; where
// several results are due, they come back as one list with the main result first.
QVariant CKXObjectAuto::Geometry(int number, const QVariantList &args) {
    kx_OBJ o = m_object;
    const int cls = ClassOf(o);
    const char sub = kx_GetObjectSubClass(o);
    switch (number) {
    case OB_TABLE: {
        // The range test needs the class numbers of points, curves, surfaces and contours to
        // follow one another. The last else below takes whatever is none of the first three for
        // contours, so widening this range would need another branch there.
        if (cls < KX_CLASS_POINT || cls > KX_CLASS_CONTOURS) RaiseObject(12001);
        // The table has to be brought up to date before it is read; the branches below fetch it
        // without a further check of that kind.
        if (!kx_ForceValidTable(o)) RaiseObject(12002);
        // Values per node, then the second and third ranges.
        int c = 3, jLo = 0, jHi = 0, iLo = 0, iHi = 0;
        std::vector<double> v; // (k, j, i) with k fastest
        // A point answers one column: x, y, z and then its parameters on its host. That makes 3
        // values for a plain point, 4 for subclass 'e', 5 for 'm' and 6 for 'r'. The other two
        // ranges stay at 0 to 0.
        if (cls == KX_CLASS_POINT) {
            double p[3];
            if (!PointOf(o, p)) RaiseObject(12002);
            v = {p[0], p[1], p[2]};
            kx_OBJ host = nullptr;
            double t = 0, u = 0, w = 0;
            if (sub == 'e') {
                if (!kx_EvalBead(o, &host, &t)) RaiseObject(12002);
                v.push_back(t);
            } else if (sub == 'm') {
                if (!kx_Magnet(o, &host, &u, &w)) RaiseObject(12002);
                v.push_back(u);
                v.push_back(w);
            } else if (sub == 'r') {
                kx_OBJ surface = nullptr;
                if (!kx_Ring(o, &host, &t, &surface, &u, &w)) RaiseObject(12002);
                v.push_back(t);
                v.push_back(u);
                v.push_back(w);
            }
            c = static_cast<int>(v.size());
        } else if (cls == KX_CLASS_CURVE) {
            int n = 0;
            const s_Array *t = kx_GetCurveTable(o, &n);
            if (!t || t->nDim != 3) RaiseObject(12002);
            const s_Array *s = nullptr;
            if (sub == 'n') {
                int m = 0;
                s = kx_GetSnakeTable(o, &m);
                if (!s || s->nDim < 2) RaiseObject(12002);
            }
            // With subclass 'n' each node carries two more values from the second table, behind x,
            // y and z.
            c = s ? 5 : 3;
            // The table's own bounds are passed on, so an index in the answer names the same node
            // as in the kernel.
            iLo = kx_LBound(t, 1);
            iHi = kx_UBound(t, 1);
            for (int i = iLo; i <= iHi; ++i) {
                for (int k = 0; k < 3; ++k)
                    v.push_back(Element(t, i, t->lower[1], t->lower[2] + k));
                if (s) {
                    // The second table may cover fewer nodes than the first. A node outside it
                    // gets 0, 0 so that every node still has five values; a shorter one would
                    // shift all that follow. A table of two dimensions is read by its row width:
                    // with 2 columns and lower bound 0, node 3 is at offsets 6 and 7.
                    const bool inside = i >= s->lower[0] && i <= s->upper[0];
                    for (int k = 0; k < 2; ++k)
                        v.push_back(
                            !inside ? 0.0
                            : s->nDim == 3
                                ? Element(s, i, s->lower[1], s->lower[2] + k)
                                : static_cast<const double *>(
                                      s->data)[(i - s->lower[0]) * (s->upper[1] - s->lower[1] + 1) + k]);
                }
            }
        } else if (cls == KX_CLASS_SURFACE) {
            int nu = 0, nv = 0;
            const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
            if (!t || t->nDim != 3) RaiseObject(12002);
            iLo = kx_LBound(t, 1);
            iHi = kx_UBound(t, 1);
            jLo = kx_LBound(t, 2);
            jHi = kx_UBound(t, 2);
            // The nesting sets the order of the answer: k innermost, then j, then i. It has to
            // agree with the order of the bounds given to MakeAutoArray at the end, {k, j, i}.
            for (int i = iLo; i <= iHi; ++i)
                for (int j = jLo; j <= jHi; ++j)
                    for (int k = 0; k < 3; ++k)
                        v.push_back(Element(t, i, j, t->lower[2] + k));
        } else {
            // Contours: pen, x, y, z of every point of every line of the
            // chain; pen 0 starts a line.
            c = 4;
            for (const TableChain *n = kx_GetObjectTableChain(o); n; n = n->next)
                for (int k = 0; k < n->lines; ++k) {
                    int count = 0;
                    const int first = kx_TableChainLineRows(n, k, &count);
                    for (int p = 0; first >= 0 && p < count; ++p) {
                        // A row may hold more than three columns, so the step from point to point
                        // is n->columns while the first three values are taken. A line whose first
                        // row comes back negative is passed over by the loop condition.
                        const double *q = n->points + (static_cast<long>(first) + p) * n->columns;
                        v.insert(v.end(), {p == 0 ? 0.0 : 1.0, q[0], q[1], q[2]});
                    }
                }
            iLo = 1;
            // One column per point. Two lines of 3 and 2 points give 20 values, so 5 columns with
            // the pens 0, 1, 1, 0, 1. Contours without points give the bounds 1 to 0.
            iHi = static_cast<int>(v.size() / 4);
        }
        // Transport order is first index fastest: v holds (k, j, i) with k
        // running fastest, then j, then i.
        QVariantList values;
        values.reserve(static_cast<qsizetype>(v.size()));
        for (double d : v)
            values << d;
        // A curve with nodes 0 to 10 and three values each gives the bounds (1..3, 0..0, 0..10)
        // and 33 values.
        return MakeAutoArray("R8", {1, jLo, iLo}, {c, jHi, iHi}, values);
    }
    case OB_BOUNDINGBOX: {
        BBox box{};
        // An object in error has no box to answer, as it has no table.
        if (kx_GetObjectError(o) != 0 || !kx_GetObjectBBox(o, &box) || !box.valid) RaiseObject(12015);
        // The lower corner comes first, then the upper one, each as x, y, z.
        return Doubles1({box.min[0], box.min[1], box.min[2], box.max[0], box.max[1], box.max[2]});
    }
    case OB_CONTOURLINES: {
        if (cls != KX_CLASS_CONTOURS) RaiseObject(12019);
        if (!kx_ForceValidTable(o)) RaiseObject(12020);
        // Each line adds three arrays, all its x values, then y, then z, so two lines give six
        // elements. A skipped line leaves no gap, and element numbers therefore need not match the
        // kernel's line numbers.
        QVariantList lines;
        for (const TableChain *n = kx_GetObjectTableChain(o); n; n = n->next)
            for (int l = 0; l < n->lines; ++l) {
                int count = 0;
                const int first = kx_TableChainLineRows(n, l, &count);
                if (first < 0) continue;
                std::vector<double> xyz[3];
                for (int p = 0; p < count; ++p)
                    for (int k = 0; k < 3; ++k)
                        xyz[k].push_back(n->points[(static_cast<long>(first) + p) * n->columns + k]);
                for (const auto &axis : xyz)
                    lines << Doubles1(axis);
            }
        return MakeAutoArray("VARIANT", {1}, {static_cast<int>(lines.size())}, lines);
    }
    case OB_ISCONTOURXYZ:
        if (cls != KX_CLASS_CONTOURS) RaiseObject(12019);
        if (!kx_ForceValidTable(o)) RaiseObject(12020);
        return I2(kx_IsContourXYZ(o));
    case OB_EVALSURFACE: {
        ArgCount(args, 1);
        if (cls != KX_CLASS_SURFACE) RaiseObject(12016);
        AutoArray a;
        // Two columns are the least that is accepted; further columns are ignored.
        if (!ReadAutoArray(args[0], a) || a.Dims() != 2 || a.Extent(1) < 2)
            Raise(kErrTypeMismatch,
                  QStringLiteral("Type mismatch: the parameters must be a two-dimensional array of (u, v) "
                                 "pairs, one pair a row."));
        const int n = a.Extent(0);
        std::vector<double> rows;
        rows.reserve(static_cast<std::size_t>(n) * 3);
        for (int r = 0; r < n; ++r) {
            // Reads relative to the array's own lower bounds, so the caller may count from 0 or
            // from 1.
            const double uv[2] = {ToR8(a.At(a.lower[0] + r, a.lower[1])),
                                  ToR8(a.At(a.lower[0] + r, a.lower[1] + 1))};
            double p[3] = {0, 0, 0};
            // Infinite and undefined parameters are stopped before they reach the kernel. One pair
            // that fails refuses the whole call, so the answer has a row for every row given.
            if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) || !kx_SurfacePt(o, uv, p)) RaiseObject(12002);
            rows.insert(rows.end(), {p[0], p[1], p[2]});
        }
        return Doubles2(n, 3, rows);
    }
    case OB_EVALCURVE: {
        ArgCount(args, 1);
        if (cls != KX_CLASS_CURVE) RaiseObject(12024);
        AutoArray a;
        if (!ReadAutoArray(args[0], a) || a.Dims() != 1)
            Raise(
                kErrTypeMismatch,
                QStringLiteral("Type mismatch: the parameters must be a one-dimensional array of numbers."));
        // Subclass 'n' gets five columns a row, the point and then its u and v on the host
        // surface; other curves get three.
        const bool snake = sub == 'n';
        const int columns = snake ? 5 : 3;
        const int n = a.Extent(0);
        std::vector<double> rows;
        rows.reserve(static_cast<std::size_t>(n) * columns);
        for (int r = 0; r < n; ++r) {
            const double t = ToR8(a.values[r]);
            double p[3] = {0, 0, 0};
            if (!std::isfinite(t) || !kx_CurvePt(o, t, p)) RaiseObject(12002);
            rows.insert(rows.end(), {p[0], p[1], p[2]});
            if (snake) {
                kx_OBJ host = nullptr;
                double uv[2] = {0, 0};
                if (!kx_SnakePt(o, t, &host, uv)) RaiseObject(12002);
                rows.insert(rows.end(), {uv[0], uv[1]});
            }
        }
        return Doubles2(n, columns, rows);
    }
    case OB_EVALPLANE: {
        double p[3], nrm[3];
        // The kernel is asked first, whatever the object's class, so anything it can evaluate as a
        // plane gets an answer: the point in row 1 and the normal in row 2. The class is looked at
        // after a failure, to tell a plane that cannot be evaluated (12023) from an object that is
        // no plane (12022).
        if (kx_EvalPlane(o, p, nrm)) return Doubles2(2, 3, {p[0], p[1], p[2], nrm[0], nrm[1], nrm[2]});
        if (cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME || o == kx_PLANEX0OBJECT ||
            o == kx_PLANEY0OBJECT || o == kx_PLANEZ0OBJECT)
            RaiseObject(12023);
        RaiseObject(12022);
    }
    case OB_CLEARANCE: {
        ArgCount(args, 1);
        auto usable = [](int c) {
            return c == KX_CLASS_POINT || c == KX_CLASS_CURVE || c == KX_CLASS_SURFACE ||
                   c == KX_CLASS_PLANE || c == KX_CLASS_FRAME;
        };
        if (!usable(cls)) RaiseObject(12004);
        kx_OBJ other = m_owner.ObjectOfPath(args[0]);
        if (!other || !usable(ClassOf(other))) RaiseObject(12005);
        // One of the two has to be a point; the distance between, say, two curves is refused.
        if (cls != KX_CLASS_POINT && ClassOf(other) != KX_CLASS_POINT) RaiseObject(12003);
        // Sorts the pair into point and target, so the member works from either side. If this
        // object is a curve and the other a point, the other becomes the point. If both are
        // points, this one is the point and the other the target.
        kx_OBJ point = cls == KX_CLASS_POINT ? o : other;
        kx_OBJ target = point == o ? other : o;
        double p[3];
        if (!PointOf(point, p)) RaiseObject(12006);
        const int tc = ClassOf(target);
        if (tc == KX_CLASS_POINT) {
            double q[3];
            if (!PointOf(target, q)) RaiseObject(12006);
            return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                             (p[2] - q[2]) * (p[2] - q[2]));
        }
        if (tc == KX_CLASS_PLANE || tc == KX_CLASS_FRAME) {
            // The signed distance along the plane's unit normal.
            double d = 0;
            if (!kx_ClearancePointPlane(p, target, &d)) RaiseObject(12006);
            return d;
        }
        if (tc == KX_CLASS_CURVE) {
            double d = 0, t = 0;
            if (!kx_ClearancePointCurve(point, p, target, &d, &t)) RaiseObject(12006);
            return d;
        }
        double d = 0, uv[2] = {0, 0}, foot[3];
        // This kernel call reports success with 0, the opposite of the other clearance calls
        // above, hence the different test.
        if (kx_ClearancePointSurface(point, p, target, &d, uv, foot) != 0) RaiseObject(12006);
        return d;
    }
    case OB_CLOSESTPTINSURFTABLE: {
        ArgCount(args, 1);
        if (cls != KX_CLASS_SURFACE) RaiseObject(12016);
        AutoArray a;
        // The bounds must be exactly 1 to 3; an array of three numbers counted from 0 is refused.
        if (!ReadAutoArray(args[0], a) || a.Dims() != 1 || a.upper[0] != 3 || a.lower[0] != 1)
            RaiseObject(12017);
        double p[3];
        for (int k = 0; k < 3; ++k) {
            // Text is refused even where it would read as a number. A failed conversion below is
            // turned into the same refusal, so the caller sees one error for any unusable point.
            if (IsString(a.values[k])) RaiseObject(12017);
            try {
                p[k] = ToR8(a.values[k]);
            } catch (const AutoError &) {
                RaiseObject(12017);
            }
        }
        double uv[2] = {0, 0}, xyz[3] = {0, 0, 0};
        if (!kx_ClosestPtInSurfTable(p, o, uv, xyz)) RaiseObject(12018);
        // No result; u, v, x, y, z as the by-reference values.
        return QVariantList{Nothing(), uv[0], uv[1], xyz[0], xyz[1], xyz[2]};
    }
    case OB_TRIMSURFTRIANGLES: {
        // The two by-reference results follow the count; without a
        // triangulation they come back as they were given.
        const QVariant given0 = args.value(0).isValid() ? args.value(0) : Nothing();
        // value(1) answers an invalid QVariant when the argument was left out; Nothing() stands in
        // for it so that the result list still has three entries.
        const QVariant given1 = args.value(1).isValid() ? args.value(1) : Nothing();
        if (kx_GetObjectType(o) != KX_TYPE_TRIMSURF) return QVariantList{0, given0, given1};
        const TrimSurfTriangulation *tri = kx_GetTrimSurfTriangulation(o);
        if (!tri) return QVariantList{0, given0, given1};
        // The counts are of single numbers, three to a triangle and eight to a vertex: 12 and 32
        // give 4 triangles and 4 vertices. Of a vertex's eight numbers, those at offsets 2, 3 and
        // 4 are sent.
        const int t = tri->triangles.count / 3;
        const int m = tri->vertices.count / 8;
        QVariantList tv, vv;
        // Turns rows into columns, as the first index runs fastest in the array. Two triangles
        // stored as 0, 1, 2 and 2, 1, 3 leave as 0, 2, 1, 1, 2, 3.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < t; ++i)
                tv << static_cast<qint32>(tri->triangles.data[3 * i + j]);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < m; ++i)
                vv << tri->vertices.data[8 * i + 2 + j];
        // These two arrays count from 0 in both dimensions, unlike the arrays made by Doubles1 and
        // Doubles2, so their upper bounds are one less than the counts.
        return QVariantList{static_cast<qint32>(t), MakeAutoArray("I4", {0, 0}, {t - 1, 2}, tv),
                            MakeAutoArray("R8", {0, 0}, {m - 1, 2}, vv)};
    }
    case OB_ISCURVELINE: {
        ArgCount(args, 1);
        const double tol = ToR8(args[0]);
        if (cls != KX_CLASS_CURVE) RaiseObject(12024);
        int n = 0;
        // A table that cannot be made valid is treated as a missing one, and both end in the
        // refusal below.
        const s_Array *t = kx_ForceValidTable(o) ? kx_GetCurveTable(o, &n) : nullptr;
        if (!t || t->nDim != 3) RaiseObject(12002);
        const int r = kx_IsLine(t, tol);
        double a[3], b[3];
        // The end points are nodes 0 and n, with n as kx_GetCurveTable set it, and not the table's
        // outer bounds that Table reports. They are returned even when the curve is not a line.
        for (int k = 0; k < 3; ++k) {
            a[k] = Element(t, 0, t->lower[1], t->lower[2] + k);
            b[k] = Element(t, n, t->lower[1], t->lower[2] + k);
        }
        QVariantList out{r != 0};
        ReturnPoint(out, a);
        ReturnPoint(out, b);
        return out;
    }
    case OB_ISSURFACEPLANAR: {
        ArgCount(args, 1);
        const double tol = ToR8(args[0]);
        if (cls != KX_CLASS_SURFACE) RaiseObject(12016);
        if (!kx_ForceValidTable(o)) RaiseObject(12002);
        // Point and normal start as zeros because they are returned whatever the verdict; the
        // caller should read the first element before using them.
        double p[3] = {0, 0, 0}, nrm[3] = {0, 0, 0};
        const int r = kx_IsSurfPlanar(o, tol, p, nrm);
        QVariantList out{r != 0};
        ReturnPoint(out, p);
        ReturnPoint(out, nrm);
        return out;
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

// ---- Defining data -----------------------------------------------------------------

QVariant CKXObjectAuto::Defining(int number, bool put, const QVariantList &args) {
    kx_OBJ o = m_object;
    CVzfDoc *doc = m_owner.Doc();
    const int type = kx_GetObjectType(o);
    const QVariant value = put ? args.last() : QVariant();
    const auto run = [&](const char *command, QVariantList words) {
        // The list was taken by value, so the handle can be put in front of it without changing
        // the caller's. The handlers find the object as the first word.
        words.prepend(QVariant::fromValue<void *>(o));
        RunCommand(QLatin1String(command), doc, words, m_owner.ModelAuto().m_registerChanges);
    };
    // The kernel objects of an array of KXObjects of this model.
    const auto objects = [&](const QVariant &v, int refusal) {
        QVariantList out;
        for (const QVariant &e : OneDim(v, refusal, "DISPATCH")) {
            // One element that names no object of this model refuses the whole array, so a command
            // does not start with part of its supports.
            kx_OBJ s = m_owner.ObjectOfPath(e);
            if (!s) RaiseObject(refusal);
            out << QVariant::fromValue<void *>(s);
        }
        return out;
    };
    const auto numbers = [&](const QVariant &v, int refusal, bool integers) {
        QVariantList out;
        for (const QVariant &e : OneDim(v, refusal, integers ? "I2" : "R8")) {
            // Text is refused even if it would convert. With integers asked for, 2.0 is accepted
            // and 2.5 is not. A value ToI2 cannot take ends in the catch and gives the same
            // refusal number.
            if (IsString(e)) RaiseObject(refusal);
            try {
                const double d = ToR8(e);
                if (!std::isfinite(d) || (integers && d != std::nearbyint(d))) RaiseObject(refusal);
                if (integers)
                    out << static_cast<int>(ToI2(e));
                else
                    out << d;
            } catch (const AutoError &) {
                RaiseObject(refusal);
            }
        }
        return out;
    };
    const auto supportPaths = [&](int n) {
        QVariantList out;
        for (int i = 0; i < n; ++i) {
            kx_OBJ s = nullptr;
            kx_GetObjectUnrealSup(o, i, &s);
            out << m_owner.PathOf(s);
        }
        return MakeAutoArray("DISPATCH", {1}, {n}, out);
    };
    const int cls = ClassOf(o);
    int32_t orient = 0;
    // The number of leading kernel integers that FixedIntegers leaves out: 2 for a curve, 4 for a
    // surface, 6 for a solid, and one more if the object has an orientation. For a surface with an
    // orientation it is 5, so element 1 of the caller's array is kernel integer 5, counted from 0.
    const int skip = (cls == KX_CLASS_CURVE     ? 2
                      : cls == KX_CLASS_SURFACE ? 4
                      : cls == KX_CLASS_SOLID   ? 6
                                                : 0) +
                     (kx_GetObjectOrient(o, &orient) ? 1 : 0);
    switch (number) {
    case OB_SUPPORTS:
        if (!put) return supportPaths(kx_NUnrealSupports(o));
        // The explicit QVariant makes the array a single word of the command; the other array puts
        // below do the same.
        run("KXObject.Supports", {QVariant(objects(value, 12030))});
        return {};
    case OB_FLOATS: {
        if (!put) {
            const int n = kx_NRealsAndRealSups(o);
            // An object without such values is refused instead of answered with an empty array.
            if (n <= 0) RaiseObject(12010);
            std::vector<double> v(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                kx_GetObjectReal(o, i, &v[static_cast<std::size_t>(i)]);
            return Doubles1(v);
        }
        run("KXObject.Floats", {QVariant(numbers(value, 12032, false))});
        return {};
    }
    case OB_INTEGERS: {
        if (!put) {
            const int n = kx_NIntegers(o);
            if (n <= 0) RaiseObject(12011);
            QVariantList v;
            // Starts at kernel integer 0, so this answer includes the leading ones that
            // FixedIntegers leaves out.
            for (int i = 0; i < n; ++i) {
                int32_t x = 0;
                kx_GetObjectInt(o, i, &x);
                v << I2(x);
            }
            return MakeAutoArray("I2", {1}, {n}, v);
        }
        run("KXObject.Integers", {QVariant(numbers(value, 12034, true))});
        return {};
    }
    case OB_STRING: {
        ArgCount(args, put ? 2 : 1);
        const qint16 index = ToI2(args[0]);
        // Callers count strings from 1 and the kernel from 0. The get below subtracts 1, while the
        // command is given the caller's number unchanged.
        if (index <= 0 || index > kx_NStrings(o)) RaiseObject(12012);
        if (!put) return Latin(kx_GetObjectStr(o, index - 1));
        QString text;
        if (IsString(value))
            text = value.toString();
        else if (value.metaType().id() == QMetaType::Double)
            text = QString::number(value.toDouble(), 'g', 15);
        else if (value.canConvert<QString>() && !IsPath(value) &&
                 value.metaType().id() != QMetaType::QVariantList)
            text = value.toString();
        else
            RaiseObject(12013);
        run("KXObject.String", {static_cast<int>(index), text});
        return {};
    }
    case OB_FIXEDSTRINGS: {
        const int n = kx_NFixedStrings(type);
        if (!put) {
            if (n < 1) RaiseObject(12027);
            QVariantList v;
            for (int i = 0; i < n; ++i)
                v << Latin(kx_GetObjectStr(o, i));
            return MakeAutoArray("BSTR", {1}, {n}, v);
        }
        QVariantList v;
        // The array is checked before the type's count, so a malformed array reports 12028 even
        // for a type that has no fixed strings. The other Fixed puts keep the same order.
        for (const QVariant &e : OneDim(value, 12028, "BSTR")) {
            if (!IsString(e)) RaiseObject(12028);
            v << e;
        }
        if (n < 1) RaiseObject(12027);
        run("KXObject.FixedStrings", {QVariant(v)});
        return {};
    }
    case OB_FIXEDSUPPORTS: {
        const int n = kx_NFixedSupports(type);
        if (!put) {
            if (n < 1) RaiseObject(12029);
            return supportPaths(n);
        }
        const QVariantList v = objects(value, 12030);
        if (n < 1) RaiseObject(12029);
        run("KXObject.FixedSupports", {QVariant(v)});
        return {};
    }
    case OB_FIXEDFLOATS: {
        const int n = kx_NFixedReals(type);
        if (!put) {
            if (n < 1) RaiseObject(12031);
            std::vector<double> v(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                kx_GetObjectReal(o, i, &v[static_cast<std::size_t>(i)]);
            return Doubles1(v);
        }
        const QVariantList v = numbers(value, 12032, false);
        if (n < 1) RaiseObject(12031);
        run("KXObject.FixedFloats", {QVariant(v)});
        return {};
    }
    case OB_FIXEDINTEGERS: {
        const int all = kx_NFixedIntegers(type);
        if (!put) {
            // With 7 integers and 5 of them skipped, the answer has 2 elements, kernel integers 5
            // and 6.
            const int count = all - skip;
            if (count < 1) RaiseObject(12033);
            QVariantList v;
            for (int k = 0; k < count; ++k) {
                int32_t x = 0;
                kx_GetObjectInt(o, skip + k, &x);
                v << I2(x);
            }
            return MakeAutoArray("I2", {1}, {count}, v);
        }
        const QVariantList v = numbers(value, 12034, true);
        if (all < 1) RaiseObject(12033);
        // The skip count travels with the numbers, because the handler gets them without the
        // leading integers.
        run("KXObject.FixedIntegers", {QVariant(v), skip});
        return {};
    }
    case OB_VARIABLELISTITEMS: {
        ArgCount(args, put ? 2 : 1);
        const int lists = kx_NVLLists(type);
        if (lists == 0) RaiseObject(12035);
        const qint16 list = ToI2(args[0]);
        if (list < 1 || list > lists) RaiseObject(12036);
        if (put) {
            // Items 1..n from the array's first dimension; each member by its
            // letter. A member the array does not hold, or whose value does
            // not convert for its letter, is left as it was (a new item's
            // member stays at its default).
            AutoArray a;
            if (!ReadAutoArray(value, a) || (a.Dims() != 1 && a.Dims() != 2)) RaiseObject(12037);
            // The upper bound counts, not the number of elements: an array from 3 to 5 gives 5
            // items, the first two with all members unset.
            const int n = std::max(a.upper[0], 0);
            const int size = std::max(kx_GetObjectVLListItemSize(o, list - 1), 0);
            char letters[256] = {0};
            kx_GetObjectVLListItemStr(o, list - 1, letters);
            // For these letters a member must be an object. The letters 'g', 'i', 'T' and 'b' are
            // handled before this list is searched, and a letter found nowhere may be an object or
            // a real. The search is skipped for '\0', since strchr would find the terminator and
            // report a match.
            static const char kObjectLetters[] = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
            QVariantList items;
            for (int j = 1; j <= n; ++j) {
                QVariantList members; // (kind, value): -1 unset, 0 integer, 1 string, 2 real, 3 object
                for (int k = 1; k <= size; ++k) {
                    QVariant e;
                    if (j >= a.lower[0]) {
                        // A one-dimensional array gives the first member of each item; the members
                        // after it stay unset.
                        if (a.Dims() == 1 && k == 1)
                            e = a.At(j);
                        else if (a.Dims() == 2 && k >= a.lower[1] && k <= a.upper[1])
                            e = a.At(j, k);
                    }
                    // Beyond the letters buffer the member counts as having no letter and takes
                    // the object-or-real branch.
                    const char c = k - 1 < int(sizeof letters) ? letters[k - 1] : '\0';
                    QVariantList m{-1, QVariant()};
                    try {
                        if (!e.isValid()) {
                        } else if (c == 'g') {
                            if (IsString(e)) m = {1, e.toString()};
                        } else if (c == 'i' || c == 'T' || c == 'b') {
                            m = {0, int(ToI2(e))};
                        } else if (c && std::strchr(kObjectLetters, c)) {
                            // A value that names no object of this model leaves the member unset
                            // and does not refuse the array, unlike the puts of supports.
                            if (kx_OBJ s = m_owner.ObjectOfPath(e)) m = {3, QVariant::fromValue<void *>(s)};
                        } else if (kx_OBJ s = IsString(e) ? nullptr : m_owner.ObjectOfPath(e)) {
                            // An object is tried before a number here, so a path is not sent to
                            // ToR8 unless it fails to resolve. Text is not tried as a path.
                            m = {3, QVariant::fromValue<void *>(s)};
                        } else {
                            const double d = ToR8(e);
                            if (std::isfinite(d)) m = {2, d};
                        }
                    } catch (const AutoError &) {
                        // A failed conversion affects this member alone; the rest of the array is
                        // still carried out.
                        m = {-1, QVariant()};
                    }
                    members << QVariant(m);
                }
                items << QVariant(members);
            }
            // The list number is passed counted from 0, unlike the index that String gives its
            // command.
            run("KXObject.VariableListItems", {list - 1, QVariant(items)});
            return {};
        }
        int32_t count = 0;
        kx_GetObjectVLListSize(o, list - 1, &count);
        const int size = kx_GetObjectVLListItemSize(o, list - 1);
        char letters[256] = {0};
        kx_GetObjectVLListItemStr(o, list - 1, letters);
        // One set of members is reused for all items: item points at them through pointers, and
        // each kernel call in the loop overwrites them. The values must therefore be copied into
        // cells before the next item is read. At least one member is kept, so the storage is not
        // empty for a size of 0.
        std::vector<VLListItemMember> members(static_cast<std::size_t>(std::max(size, 1)));
        std::vector<VLListItemMember *> pointers;
        for (auto &m : members)
            pointers.push_back(&m);
        SDAVLListItemMembers item{size, pointers.data()};
        // Elements by item, members in order; first index fastest.
        std::vector<QVariant> cells(static_cast<std::size_t>(count) * std::max(size, 1));
        for (int j = 0; j < count; ++j) {
            // Here 0 means success. An item that cannot be read keeps its place with empty cells,
            // so the items after it keep their numbers.
            if (kx_GetObjectVLListItem(o, list - 1, j, &item) != 0) continue;
            for (int k = 0; k < size; ++k) {
                const VLListItemMember &m = members[static_cast<std::size_t>(k)];
                QVariant v;
                // Kind 0 is an integer and 1 a string. Otherwise the inner item decides, its
                // lowest bit marking an object and its absence a real. These are the kernel's
                // kinds, not the 0 to 3 that the put above sends to its command.
                if (m.kind == 0)
                    v = I2(m.value.i);
                else if (m.kind == 1)
                    v = Latin(m.value.s);
                else if (m.value.item.kind & 1)
                    v = m_owner.PathOf(m.value.item.value.obj);
                else
                    v = m.value.item.value.real;
                // With 3 items of 2 members, the second member of the second item (j = 1, k = 1)
                // goes to cell 1 + 1 * 3 = 4.
                cells[static_cast<std::size_t>(j) + static_cast<std::size_t>(k) * count] = v;
            }
        }
        QVariantList values(cells.begin(), cells.end());
        // Items of a single member are answered as a plain list, a form the put accepts as well.
        if (size < 2) {
            values = values.mid(0, count);
            return MakeAutoArray("VARIANT", {1}, {count}, values);
        }
        return MakeAutoArray("VARIANT", {1, 1}, {count, size}, values);
    }
    case OB_RELABEL: {
        if (!put) {
            kx_OBJ r = nullptr;
            kx_GetObjectRelabel(o, &r);
            if (!r) RaiseObject(12038);
            return m_owner.PathOf(r);
        }
        kx_OBJ r = m_owner.ObjectOfPath(value);
        // The object must belong to this model and have subclass 'v'; both failures give the same
        // refusal.
        if (!r || kx_GetObjectSubClass(r) != 'v') RaiseObject(12039);
        run("KXObject.Relabel", {QVariant::fromValue<void *>(r)});
        return {};
    }
    case OB_ORIENTATION: {
        if (!put) {
            int32_t v = 0;
            if (!kx_GetObjectOrient(o, &v)) RaiseObject(12040);
            // Any value other than 0 reads as 1. The put passes the caller's number on as it is.
            return I2(v != 0 ? 1 : 0);
        }
        run("KXObject.Orientation", {static_cast<int>(ToI2(value))});
        return {};
    }
    default:
        Raise(pa::kErrNoSuchMember);
    }
}

} // namespace corview::automation
