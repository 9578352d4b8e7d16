// A model's objects as outside programs meet them over the session bus: the
// KXObjects collection and its enumerator, KXObject identity, geometry and
// defining data, and the SelectionSet. The program runs on the example hull
// as a process on the test's own bus; the kernel, loaded in this process on
// the same file, is the oracle for every number the members hand out.
#include <platform/automation.h>

#include "support/running_program.h"
#include "support/x_windows.h"

#include <kxkernel/access.h>
#include <kxkernel/array.h>
#include <kxkernel/clearance.h>
#include <kxkernel/contours.h>
#include <kxkernel/curves.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/model_file.h>
#include <kxkernel/model_reader.h>
#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace pa = platform::automation;

namespace {

// An array value as the program sends and takes them.
struct Arr {
    QString type;
    QVariantList bounds;
    QVariantList values;
};
Arr ReadArr(const QVariant &v) {
    const QVariantList l = v.toList();
    if (l.size() != 3) return {};
    return {l[0].toString(), l[1].toList(), l[2].toList()};
}
QVariant MakeArr(const char *type, QVariantList bounds, QVariantList values) {
    return QVariantList{QString::fromLatin1(type), bounds, QVariant(values)};
}
QVariant Doubles(const std::vector<double> &v, int lower = 1) {
    QVariantList values;
    for (double d : v)
        values << d;
    return MakeArr("R8", {lower, lower + int(v.size()) - 1}, values);
}
QVariant Strings(const QStringList &names) {
    QVariantList values;
    for (const QString &n : names)
        values << n;
    return MakeArr("BSTR", {1, int(names.size())}, values);
}
QVariant Path(const pa::Object &o) { return QVariant::fromValue(QDBusObjectPath(o.Path())); }
QVariant I2(int v) { return QVariant::fromValue<qint16>(static_cast<qint16>(v)); }

class ObjectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kx_AccessInit(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        modelFile = dir.filePath(QStringLiteral("workboat.vz2"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESMAR_SOURCE_DIR "/examples/workboat.vz2"), modelFile));
        pa::Error e;
        app = corview_test::StartAndAttach(program, dir.path(), modelFile, e);
        ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
        model = Obj(app, "ActiveModel");
        objects = Obj(model, "KXObjects");
        ASSERT_FALSE(objects.IsNull());
        ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(modelFile).constData(), nullptr, &kernel), 0);
    }
    void TearDown() override {
        // Changed models are closed without saving, so that the program
        // ends at once.
        for (int i = 0; i < 4; ++i) {
            pa::Error e;
            const pa::Object m = app.ObjectFrom(app.Get(QStringLiteral("ActiveModel"), e), e);
            if (e.IsSet() || m.IsNull()) break;
            m.Call(QStringLiteral("CloseX"), {false}, e);
            if (e.IsSet()) break;
        }
        corview_test::StopProgram(program);
        if (kernel) kx_DestroyModel(kernel);
    }

    pa::Object Obj(const pa::Object &from, const char *member, const QVariantList &args = {}) {
        pa::Error e, e2;
        const QVariant v = from.Get(QString::fromLatin1(member), args, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
        return from.ObjectFrom(v, e2);
    }
    pa::Object Named(const char *name) { return Obj(objects, "KXObject", {QString::fromLatin1(name)}); }
    QVariant Get(const pa::Object &from, const char *member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = from.Get(QString::fromLatin1(member), args, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
        return v;
    }
    QVariant Call(const pa::Object &on, const char *member, const QVariantList &args = {}) {
        pa::Error e;
        const QVariant v = on.Call(QString::fromLatin1(member), args, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
        return v;
    }
    void Put(const pa::Object &on, const char *member, const QVariant &value) {
        pa::Error e;
        on.Put(QString::fromLatin1(member), value, e);
        EXPECT_FALSE(e.IsSet()) << member << ": " << e.Text().toStdString();
    }
    // One call of any kind with its arguments (a put's value last); its error.
    pa::Error Try(const pa::Object &on, pa::CallKind kind, const QString &member, const QVariantList &args) {
        QDBusMessage msg = QDBusMessage::createMethodCall(
            on.Service(), on.Path(), QLatin1String(pa::kInterface), QLatin1String(pa::kInvoke));
        msg << member << static_cast<int>(kind) << QVariant::fromValue(args);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(msg);
        pa::Error e;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            e.Number = reply.errorMessage().section(QLatin1Char(':'), 0, 0).toInt();
            e.Description = reply.errorMessage().section(QLatin1Char(':'), 1).trimmed();
        }
        return e;
    }
    QString NameOf(const QVariant &path) {
        pa::Error e;
        return app.ObjectFrom(path, e).Get(QStringLiteral("Name"), e).toString();
    }
    kx_OBJ K(const char *name) { return kx_GetObjectFromName(kernel, name); }
    // A key pressed with Ctrl held, sent to an X window of the program as
    // the server sends a user's key (through the X library, by python3).
    // How: "ctrl" pressed and released with Ctrl held, "release" only its
    // release with Ctrl held (Control_L: Ctrl let go), "plain" without Ctrl.
    static void PressCtrl(const QString &window, const char *key, const char *how = "ctrl") {
        static const char *const kScript = R"(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
class Key(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]
class Event(ctypes.Union):
    _fields_ = [("key", Key), ("pad", ctypes.c_long * 24)]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
win = int(sys.argv[1], 16)
code = x.XKeysymToKeycode(d, x.XStringToKeysym(sys.argv[2].encode()))
x.XSetInputFocus(d, win, 1, 0)
for kind, mask in ((3, 2),) if sys.argv[3] == "release" else ((2, 1), (3, 2)):
    e = Event()
    k = e.key
    k.type, k.display, k.window, k.root = kind, d, win, x.XDefaultRootWindow(d)
    k.x = k.y = k.x_root = k.y_root = 1
    k.state, k.keycode, k.same_screen = 0 if sys.argv[3] == "plain" else 4, code, 1
    x.XSendEvent(d, win, 1, mask, ctypes.byref(e))
x.XSync(d, 0)
)";
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), window,
                                            QString::fromLatin1(key), QString::fromLatin1(how)});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    QTemporaryDir dir;
    QString modelFile;
    QProcess program;
    pa::Object app, model, objects;
    kx_MODEL kernel = nullptr;
};

// The collection: count, positions, names, the enumerator's order, unique
// names and the objects' identity members.
TEST_F(ObjectsTest, CollectionListsSystemObjectsThenTheModelsObjects) {
    const int count = Get(objects, "Count").toInt();
    EXPECT_EQ(count, 8 + kx_NObjects(kernel));
    EXPECT_TRUE(Get(Obj(objects, "KXObject", {I2(0)}), "IsSystemObject").toBool());
    // A double is a position for KXObject; the default member is KXObject.
    EXPECT_EQ(Obj(objects, "KXObject", {3.0}).Path(), Obj(objects, "KXObject", {I2(3)}).Path());
    EXPECT_EQ(Obj(objects, "", {QStringLiteral("hull")}).Path(), Named("hull").Path());

    // The enumerator walks the system objects first, then the model's
    // objects in the file's order.
    const pa::Object it = Obj(objects, "_NewEnum");
    const QVariantList all = Call(it, "Next", {count + 5}).toList();
    ASSERT_EQ(all.size(), count);
    QStringList names;
    for (const QVariant &p : all)
        names << NameOf(p);
    QStringList expected;
    for (kx_OBJ o = kx_GetModelFirstObj(kernel); o; o = kx_GetObjectNextObj(o))
        expected << QString::fromLatin1(kx_GetObjectName(o));
    EXPECT_EQ(names.mid(8), expected);
    EXPECT_TRUE(Call(it, "Next", {3}).toList().isEmpty());
    Call(it, "Reset");
    EXPECT_TRUE(Call(it, "Skip", {8}).toBool());
    EXPECT_EQ(NameOf(Call(it, "Next").toList().value(0)), QStringLiteral("s0p0"));

    // Unique names: the letter codes, the prefix and suffix, the 16
    // characters; a prefix that leaves no room ends with an error.
    Call(objects, "Add", {QStringLiteral("AbsPoint CA 9 1 / 0 0 0 ;")});
    EXPECT_EQ(Call(objects, "UniqueName", {QStringLiteral("C"), QString()}).toString(), QStringLiteral("CB"));
    EXPECT_EQ(Call(objects, "UniqueName", {1, 2}).toString(), QStringLiteral("A"));
    EXPECT_EQ(
        Call(objects, "UniqueName", {QStringLiteral("abcdefghijklmno"), QStringLiteral("_x")}).toString(),
        QStringLiteral("abcdefghijklmnoA"));
    Call(objects, "Add", {QStringLiteral("AbsPoint abcdefghijklmnop 9 1 / 0 0 0 ;")});
    EXPECT_EQ(
        Try(objects, pa::CallKind::Method, "UniqueName", {QStringLiteral("abcdefghijklmnop"), QString()})
            .Number,
        5);

    // Identity: the pairs agree, classes and subclasses by their words.
    const pa::Object hull = Named("hull"), ga = Named("ga"), st0 = Named("st0");
    EXPECT_EQ(Get(hull, "EntityClassName").toString(), QStringLiteral("Surface"));
    EXPECT_EQ(Get(hull, "EntityName").toString(), QStringLiteral("CLoftSurf"));
    EXPECT_EQ(Get(ga, "Subclass").toInt(), int('m'));
    for (const auto &[a, b] :
         {std::pair{"EntityClass", "Class"}, {"EntitySubclass", "Subclass"}, {"EntityType", "Type"}})
        EXPECT_EQ(Get(st0, a).toInt(), Get(st0, b).toInt()) << a;
    EXPECT_EQ(Get(st0, "Type").toInt(), kx_GetObjectType(K("st0")));
    // The record of a curve spans several lines in the file; here one.
    const QString text = Get(st0, "TextRepresentation").toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("BCurve st0"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_TRUE(text.contains(QStringLiteral("{ s0p0 s0p1 s0p2 s0p3 }"))) << text.toStdString();
    // The default member is the name.
    EXPECT_EQ(Get(st0, "").toString(), QStringLiteral("st0"));
}

// Every refusal of the identity and collection members, with its number and
// text, and the value left in place.
TEST_F(ObjectsTest, RefusalsCarryTheirNumbersAndTexts) {
    const pa::Object st0 = Named("st0"), cl = Named("cl");
    struct Case {
        const char *what;
        pa::Object on;
        pa::CallKind kind;
        QString member;
        QVariantList args;
        int number;
        QString text;
    };
    const auto get = pa::CallKind::PropertyGet, put = pa::CallKind::PropertyPut,
               method = pa::CallKind::Method;
    const std::vector<Case> cases = {
        {"name in another case",
         objects,
         get,
         "KXObject",
         {QStringLiteral("HULL")},
         11500,
         "Object cannot be found."},
        {"position past the end", objects, get, "KXObject", {I2(9999)}, 11500, "Object cannot be found."},
        {"remove by a double", objects, method, "Remove", {3.0}, 11500, "Object cannot be found."},
        {"add a number", objects, method, "Add", {5}, 11501, "Argument is not a string. Cannot add object."},
        {"add bad text",
         objects,
         method,
         "Add",
         {QStringLiteral("AbsPoint ;;")},
         11502,
         "Syntax error in object's text representation."},
        {"add with an unknown support",
         objects,
         method,
         "Add",
         {QStringLiteral("BCurve c9 10 1 8x2 A:KXKListCount(1) A:KXKListSize0(2) / * 3 { s0p0 nothere } ;")},
         11503,
         "1 undefined object(s) in object being created. Object not created."},
        {"remove a used curve",
         objects,
         method,
         "Remove",
         {QStringLiteral("st0")},
         11505,
         "Cannot remove object which has dependents."},
        {"name in use", st0, put, "Name", {QStringLiteral("hull")}, 12000, "Invalid name for object."},
        // A number given for a name is taken as its text, which a model
        // file would read back as the number.
        {"name that reads as a number", st0, put, "Name", {5}, 12000, "Invalid name for object."},
        {"name not text",
         st0,
         put,
         "Name",
         {MakeArr("R8", {1, 1}, {1.0})},
         12000,
         "Invalid name for object."},
        {"layer 256", st0, put, "Layer", {256}, 11007, "Bad Layer number. Must be between 0 and 255."},
        {"layer -1", st0, put, "Layer", {-1}, 11007, "Bad Layer number. Must be between 0 and 255."},
        {"visibility", st0, put, "Visibility", {I2(0x4000)}, 12007, "Invalid visibility."},
        {"user data 41",
         st0,
         put,
         "UserData",
         {QString(41, QLatin1Char('u'))},
         12025,
         "User data exceeded limit of 40 characters."},
        {"user data quote",
         st0,
         put,
         "UserData",
         {QStringLiteral("a\"b")},
         12026,
         "Double quotes cannot be used in an object's user data."},
    };
    const int count = Get(objects, "Count").toInt();
    for (const Case &c : cases) {
        const pa::Error e = Try(c.on, c.kind, c.member, c.args);
        EXPECT_EQ(e.Number, c.number) << c.what;
        EXPECT_EQ(e.Description.toStdString(), c.text.toStdString()) << c.what;
    }
    EXPECT_EQ(Get(objects, "Count").toInt(), count); // refused objects were destroyed again
    EXPECT_EQ(Get(st0, "Name").toString(), QStringLiteral("st0"));
    EXPECT_EQ(Get(st0, "Layer").toInt(), kx_GetObjectLayer(K("st0")));

    // The edges that pass.
    Put(st0, "Layer", 255);
    EXPECT_EQ(Get(st0, "Layer").toInt(), 255);
    Put(st0, "UserData", QString(40, QLatin1Char('u')));
    EXPECT_EQ(Get(st0, "UserData").toString(), QString(40, QLatin1Char('u')));
    Put(cl, "Name", QStringLiteral("c5"));
    EXPECT_EQ(Get(cl, "Name").toString(), QStringLiteral("c5"));
    Put(cl, "Color", I2(4));
    EXPECT_EQ(Get(cl, "Color").toInt(), 4);
}

// A wrapper whose object was destroyed answers an error; the collection
// drops it; removing in dependency order works.
TEST_F(ObjectsTest, WrapperOfADeletedObjectAnswersAnError) {
    const pa::Object seam = Named("seam");
    const pa::Object ga = Named("ga");
    const int count = Get(objects, "Count").toInt();
    Call(objects, "Remove", {Path(seam)});
    EXPECT_EQ(Get(objects, "Count").toInt(), count - 1);
    const pa::Error e = Try(seam, pa::CallKind::PropertyGet, "Name", {});
    EXPECT_NE(e.Number, 0);
    // A new object made since does not answer through the old path.
    Call(objects, "Add", {QStringLiteral("AbsPoint seam 9 1 / 1 2 3 ;")});
    EXPECT_NE(Try(seam, pa::CallKind::PropertyGet, "Name", {}).Number, 0);
    EXPECT_EQ(Get(ga, "Name").toString(), QStringLiteral("ga"));
    EXPECT_EQ(Try(objects, pa::CallKind::Method, "Remove", {QStringLiteral("ga")}).Number, 0);
    EXPECT_EQ(Try(objects, pa::CallKind::Method, "Remove", {Path(ga)}).Number, 11500);
}

// A comment line among a model's records is an object of type 0 in the
// kernel, and gets no wrapper: the collection counts the system objects and
// the model's other objects.
TEST_F(ObjectsTest, CommentObjectsGetNoWrapper) {
    const QString noted = dir.filePath(QStringLiteral("noted.vz2"));
    {
        QFile f(noted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint a 12 1 / 0 0 0 ;\n// the keel point\n"
                "AbsPoint b 12 1 / 1 0 0 ;\nEndModel;\n");
    }
    kx_MODEL read = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(noted).constData(), nullptr, &read), 0);
    int comments = 0, others = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(read); o; o = kx_GetObjectNextObj(o))
        ++(kx_GetObjectType(o) == 0 ? comments : others);
    kx_DestroyModel(read);
    ASSERT_EQ(comments, 1);
    const pa::Object opened = Obj(Obj(app, "Models"), "OpenX", {noted});
    ASSERT_FALSE(opened.IsNull());
    EXPECT_EQ(Get(Obj(opened, "KXObjects"), "Count").toInt(), 8 + others);
}

// A record kept in error as its text names its supports without the
// kernel's link of a dependent: Remove keeps such a support as it keeps one
// with a dependent, and takes the record itself and then the support.
TEST_F(ObjectsTest, RemoveKeepsASupportARecordKeptInErrorNames) {
    const QString kept = dir.filePath(QStringLiteral("kept.vz2"));
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: mm g\nBeginModel;\nVariable a1 / 2 L ( 0, 5 ) ;\n"
                "Variable mm / 3 L ( 0, 10 ) ;\nAbsPoint p2 1 1 / 0 a1 ( mm ;\nEndModel;\n");
    }
    const pa::Object opened = Obj(Obj(app, "Models"), "OpenX", {kept});
    ASSERT_FALSE(opened.IsNull());
    const pa::Object others = Obj(opened, "KXObjects");
    const int count = Get(others, "Count").toInt();
    const pa::Error e = Try(others, pa::CallKind::Method, "Remove", {QStringLiteral("mm")});
    EXPECT_EQ(e.Number, 11505);
    EXPECT_EQ(e.Description.toStdString(), "Cannot remove object which has dependents.");
    EXPECT_EQ(Get(others, "Count").toInt(), count);
    Call(others, "Remove", {QStringLiteral("p2")});
    Call(others, "Remove", {QStringLiteral("mm")});
    EXPECT_EQ(Get(others, "Count").toInt(), count - 2);
}

// An object made in one model gets its wrapper in that model's collection
// only: the other open model's collection keeps its count.
TEST_F(ObjectsTest, ObjectsMadeInAnotherModelStayInItsCollection) {
    const QString second = dir.filePath(QStringLiteral("second.vz2"));
    {
        QFile f(second);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Vesmar 1.34 \nUnits: m kg\nBeginModel;\nAbsPoint q 12 1 / 0 0 0 ;\nEndModel;\n");
    }
    const int count = Get(objects, "Count").toInt();
    const pa::Object opened = Obj(Obj(app, "Models"), "OpenX", {second});
    ASSERT_FALSE(opened.IsNull());
    const pa::Object others = Obj(opened, "KXObjects");
    const int otherCount = Get(others, "Count").toInt();
    EXPECT_EQ(otherCount, 8 + 1);
    Call(others, "Add", {QStringLiteral("AbsPoint q2 12 1 / 1 0 0 ;")});
    EXPECT_EQ(Get(others, "Count").toInt(), otherCount + 1);
    EXPECT_EQ(Get(objects, "Count").toInt(), count);
    Call(objects, "Add", {QStringLiteral("AbsPoint r2 12 1 / 2 0 0 ;")});
    EXPECT_EQ(Get(objects, "Count").toInt(), count + 1);
    EXPECT_EQ(Get(others, "Count").toInt(), otherCount + 1);
}

// Wrappers held by a client while the user undoes changes at the keyboard:
// the model is read again each time (and may be given the address of a
// model read before), so every wrapper held answers an error, never as an
// object of the model now open; the collection lists that model's objects.
TEST_F(ObjectsTest, WrappersHeldThroughUndoAnswerAnError) {
    const int count = Get(objects, "Count").toInt();
    const pa::Object seam = Named("seam");
    for (const char *record : {"AbsPoint p1 9 1 / 1 2 3 ;", "AbsPoint p2 9 1 / 4 5 6 ;"})
        Call(objects, "Add", {QString::fromLatin1(record)});
    const pa::Object p2 = Named("p2");
    ASSERT_EQ(Get(objects, "Count").toInt(), count + 2);
    // The model's views stay through the undo, and so do their objects.
    const pa::Object views = Obj(model, "Views");
    const pa::Object view = Obj(views, "View", {0});
    // Ctrl+Z twice on the main window, as the user presses it.
    QString window;
    for (const auto &w : TopWindows(program.processId()))
        if (w.second == QLatin1String("Vesmar")) window = w.first;
    ASSERT_FALSE(window.isEmpty()) << TopWindowTitles(program.processId()).join(u',').toStdString();
    for (int i = 0; i < 2; ++i)
        PressCtrl(window, "z");
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] {
            pa::Error e;
            return objects.Get(QStringLiteral("Count"), e).toInt() == count;
        },
        60000));
    EXPECT_NE(Try(seam, pa::CallKind::PropertyGet, "Name", {}).Number, 0);
    EXPECT_NE(Try(seam, pa::CallKind::PropertyPut, "Color", {I2(3)}).Number, 0);
    EXPECT_NE(Try(p2, pa::CallKind::PropertyGet, "Name", {}).Number, 0);
    EXPECT_EQ(Try(objects, pa::CallKind::PropertyGet, "KXObject", {QStringLiteral("p1")}).Number, 11500);
    EXPECT_EQ(Get(views, "Count").toInt(), 1);
    EXPECT_EQ(Get(view, "Type").toInt(), 0);
    EXPECT_EQ(Obj(views, "ActiveView").Path(), view.Path());
    // The collection is the model's again, in the file's order.
    const QVariantList all = Call(Obj(objects, "_NewEnum"), "Next", {count + 5}).toList();
    ASSERT_EQ(all.size(), count);
    QStringList names, expected;
    for (const QVariant &p : all.mid(8))
        names << NameOf(p);
    for (kx_OBJ o = kx_GetModelFirstObj(kernel); o; o = kx_GetObjectNextObj(o))
        expected << QString::fromLatin1(kx_GetObjectName(o));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Get(Named("seam"), "Color").toInt(), kx_GetObjectColor(K("seam")));
}

// A change of an object's data is one step for Undo while the model
// registers changes, and none when it does not: two registered moves of a
// point and one unregistered, then Ctrl+Z, give the point of the first move
// (the second one's step is where the unregistered move is folded in).
TEST_F(ObjectsTest, ObjectChangesAreUndoStepsOnlyWhileRegistered) {
    auto y = [&] { return ReadArr(Get(Named("s2p1"), "Floats")).values.value(1).toDouble(); };
    EXPECT_EQ(y(), 1.5);
    ASSERT_TRUE(Get(model, "RegisterChanges").toBool());
    Put(Named("s2p1"), "Floats", Doubles({8.0, 1.7, 0.15}));
    Put(Named("s2p1"), "Floats", Doubles({8.0, 1.9, 0.15}));
    Put(model, "RegisterChanges", false);
    Put(Named("s2p1"), "Floats", Doubles({8.0, 2.1, 0.15}));
    Put(model, "RegisterChanges", true);
    EXPECT_EQ(y(), 2.1);
    QString window;
    for (const auto &w : TopWindows(program.processId()))
        if (w.second == QLatin1String("Vesmar")) window = w.first;
    ASSERT_FALSE(window.isEmpty()) << TopWindowTitles(program.processId()).join(u',').toStdString();
    PressCtrl(window, "z");
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] {
            pa::Error e;
            objects.Get(QStringLiteral("KXObject"), {QStringLiteral("s2p1")}, e);
            return !e.IsSet() && y() != 2.1;
        },
        60000));
    EXPECT_EQ(y(), 1.7);
}

// Geometry against the kernel's own evaluation of the same objects.
TEST_F(ObjectsTest, GeometryEqualsTheKernelsEvaluation) {
    const pa::Object st0 = Named("st0"), hull = Named("hull"), cl = Named("cl"), ga = Named("ga");

    const std::vector<double> ts = {0.0, 0.125, 0.5, 0.9, 1.0};
    const Arr curve = ReadArr(Call(st0, "EvalCurve", {Doubles(ts)}));
    ASSERT_EQ(curve.bounds, (QVariantList{1, int(ts.size()), 1, 3}));
    for (std::size_t r = 0; r < ts.size(); ++r) {
        double p[3];
        ASSERT_TRUE(kx_CurvePt(K("st0"), ts[r], p));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(curve.values[int(r) + k * int(ts.size())].toDouble(), p[k]) << r << " " << k;
    }

    const std::vector<std::pair<double, double>> uvs = {{0, 0}, {0.3, 0.7}, {1, 0.5}};
    QVariantList pairs;
    for (const auto &uv : uvs)
        pairs << uv.first;
    for (const auto &uv : uvs)
        pairs << uv.second;
    const Arr surface = ReadArr(Call(hull, "EvalSurface", {MakeArr("R8", {1, 3, 1, 2}, pairs)}));
    ASSERT_EQ(surface.values.size(), 9);
    for (std::size_t r = 0; r < uvs.size(); ++r) {
        const double uv[2] = {uvs[r].first, uvs[r].second};
        double p[3];
        ASSERT_TRUE(kx_SurfacePt(K("hull"), uv, p));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(surface.values[int(r) + k * 3].toDouble(), p[k]);
    }

    // The table of a curve: x, y, z of every node, the extra ones included.
    int n = 0;
    const s_Array *t = kx_GetCurveTable(K("st0"), &n);
    ASSERT_NE(t, nullptr);
    const Arr table = ReadArr(Get(st0, "Table"));
    ASSERT_EQ(table.bounds, (QVariantList{1, 3, 0, 0, kx_LBound(t, 1), kx_UBound(t, 1)}));
    for (int i = kx_LBound(t, 1); i <= kx_UBound(t, 1); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(table.values[(i - kx_LBound(t, 1)) * 3 + k].toDouble(),
                      kx::A3(t, i, t->lower[1], t->lower[2] + k));
    // The table of a surface: dimension 2 runs over the kernel table's
    // second index, dimension 3 over its first, so element (k, j, i) is
    // entry [i][j][k]; nodes with i != j tell the order apart.
    int nu = 0, nv = 0;
    const s_Array *st = kx_GetSurfaceTable(K("hull"), &nu, &nv);
    ASSERT_NE(st, nullptr);
    const Arr stable = ReadArr(Get(hull, "Table"));
    const int iLo = kx_LBound(st, 1), iHi = kx_UBound(st, 1), jLo = kx_LBound(st, 2), jHi = kx_UBound(st, 2);
    ASSERT_NE(iHi - iLo, jHi - jLo); // the hull's two directions differ in divisions
    ASSERT_EQ(stable.bounds, (QVariantList{1, 3, jLo, jHi, iLo, iHi}));
    const int nj = jHi - jLo + 1;
    for (const auto &[i, j] : {std::pair{iLo, jHi}, std::pair{iHi, jLo}, std::pair{iLo + 1, jLo + 2}})
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(stable.values[((i - iLo) * nj + (j - jLo)) * 3 + k].toDouble(),
                      kx::A3(st, i, j, st->lower[2] + k))
                << i << " " << j << " " << k;
    // A magnet's table: x, y, z, u, v at one node.
    const Arr magnet = ReadArr(Get(ga, "Table"));
    EXPECT_EQ(magnet.bounds, (QVariantList{1, 5, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(magnet.values.value(3).toDouble(), 0.1);
    EXPECT_DOUBLE_EQ(magnet.values.value(4).toDouble(), 0.35);

    // The plane's point and normal; the signed clearance of a point to it.
    const Arr plane = ReadArr(Call(cl, "EvalPlane"));
    double pp[3], pn[3], g[3];
    ASSERT_TRUE(kx_EvalPlane(K("cl"), pp, pn));
    ASSERT_TRUE(kx_EvalPoint(K("ga"), g));
    EXPECT_EQ(plane.values.value(1).toDouble(), pn[0]);
    EXPECT_EQ(plane.values.value(3).toDouble(), pn[1]);
    const double signed_ = (g[0] - pp[0]) * pn[0] + (g[1] - pp[1]) * pn[1] + (g[2] - pp[2]) * pn[2];
    EXPECT_DOUBLE_EQ(Get(ga, "Clearance", {Path(cl)}).toDouble(), signed_);
    EXPECT_DOUBLE_EQ(Get(cl, "Clearance", {Path(ga)}).toDouble(), signed_);
    EXPECT_EQ(Get(ga, "Clearance", {Path(ga)}).toDouble(), 0.0);
    // To a curve and to a surface: the kernel's clearance services.
    double toCurve = 0, at = 0, toSurf = 0, uv[2] = {0, 0}, foot[3];
    ASSERT_EQ(kx_ClearancePointCurve(K("ga"), g, K("st0"), &toCurve, &at), 1);
    ASSERT_EQ(kx_ClearancePointSurface(K("ga"), g, K("transom"), &toSurf, uv, foot), 0);
    EXPECT_GT(std::fabs(toCurve), 1e-6);
    EXPECT_DOUBLE_EQ(Get(ga, "Clearance", {Path(Named("st0"))}).toDouble(), toCurve);
    EXPECT_DOUBLE_EQ(Get(Named("st0"), "Clearance", {Path(ga)}).toDouble(), toCurve);
    EXPECT_DOUBLE_EQ(Get(ga, "Clearance", {Path(Named("transom"))}).toDouble(), toSurf);

    // Contour lines: three arrays a line, as the kernel's chain holds them.
    ASSERT_TRUE(kx_ForceValidTable(K("stations")));
    int lines = 0;
    for (const TableChain *c = kx_GetObjectTableChain(K("stations")); c; c = c->next)
        lines += c->lines;
    const Arr contour = ReadArr(Get(Named("stations"), "ContourLines"));
    EXPECT_EQ(contour.values.size(), 3 * lines);
    EXPECT_EQ(Get(Named("stations"), "IsContourXYZ").toInt(), kx_IsContourXYZ(K("stations")));
    // After the table was read the box is there, as the kernel gives it.
    BBox box{};
    kx_GetObjectBBox(K("hull"), &box);
    Get(hull, "Table");
    const Arr bb = ReadArr(Get(hull, "BoundingBox"));
    ASSERT_EQ(bb.values.size(), 6);
    EXPECT_EQ(bb.values[0].toDouble(), box.min[0]);
    EXPECT_EQ(bb.values[5].toDouble(), box.max[2]);
    // A plain surface has no triangles: the count is 0.
    const QVariantList tri = Get(hull, "TrimSurfTriangles", {0, 0}).toList();
    EXPECT_EQ(tri, (QVariantList{0, 0, 0}));
    // Flatness and straightness as the kernel answers them.
    for (const char *name : {"deck", "hull", "transom"}) {
        double p[3], nrm[3];
        const QVariantList r = Call(Named(name), "IsSurfacePlanar", {1e-3}).toList();
        ASSERT_EQ(r.size(), 3) << name;
        EXPECT_EQ(r[0].toBool(), kx_IsSurfPlanar(K(name), 1e-3, p, nrm) != 0) << name;
    }
    // The nearest node of the surface's table to a point, and the surface
    // point there.
    const double q[3] = {6.0, 1.0, 0.5};
    double quv[2], qxyz[3];
    ASSERT_EQ(kx_ClosestPtInSurfTable(q, K("hull"), quv, qxyz), 1);
    const QVariantList near =
        Call(hull, "ClosestPtInSurfTable", {Doubles({q[0], q[1], q[2]}), 0, 0, 0, 0, 0}).toList();
    ASSERT_EQ(near.size(), 6);
    EXPECT_EQ(near[1].toDouble(), quv[0]);
    EXPECT_EQ(near[2].toDouble(), quv[1]);
    EXPECT_EQ(near[3].toDouble(), qxyz[0]);
    EXPECT_EQ(near[5].toDouble(), qxyz[2]);
    double sp[3];
    ASSERT_TRUE(kx_SurfacePt(K("hull"), quv, sp));
    EXPECT_EQ(sp[1], qxyz[1]);
    EXPECT_EQ(kx_ClosestPtInSurfTable(q, K("hull"), nullptr, sp), 1); // uv may be left out
    EXPECT_EQ(kx_ClosestPtInSurfTable(q, K("st0"), quv, nullptr), 0); // not a surface
    const QVariantList line = Call(st0, "IsCurveLine", {1e-3}).toList();
    ASSERT_EQ(line.size(), 3);
    EXPECT_FALSE(line[0].toBool()); // a bent station
    EXPECT_EQ(ReadArr(line[1]).values.value(1).toDouble(), kx::A3(t, 0, t->lower[1], t->lower[2] + 1));
}

TEST_F(ObjectsTest, GeometryRefusals) {
    const pa::Object st0 = Named("st0"), hull = Named("hull"), cl = Named("cl"), ga = Named("ga");
    const auto method = pa::CallKind::Method, get = pa::CallKind::PropertyGet;
    struct Case {
        const char *what;
        pa::Object on;
        pa::CallKind kind;
        QString member;
        QVariantList args;
        int number;
    };
    const std::vector<Case> cases = {
        {"table of a plane", cl, get, "Table", {}, 12001},
        {"clearance between curves", st0, get, "Clearance", {Path(Named("keel"))}, 12003},
        {"clearance of a contour", Named("stations"), get, "Clearance", {Path(ga)}, 12004},
        {"clearance to a number", ga, get, "Clearance", {3.0}, 12005},
        {"eval surface of a curve",
         st0,
         method,
         "EvalSurface",
         {MakeArr("R8", {1, 1, 1, 2}, {0.0, 0.0})},
         12016},
        {"closest point (0..2)", hull, method, "ClosestPtInSurfTable", {Doubles({1, 2, 3}, 0)}, 12017},
        {"closest point not an array", hull, method, "ClosestPtInSurfTable", {1.0}, 12017},
        {"contour lines of a curve", st0, get, "ContourLines", {}, 12019},
        {"plane of a curve", st0, method, "EvalPlane", {}, 12022},
        {"eval curve of a surface", hull, method, "EvalCurve", {Doubles({0.5})}, 12024},
        {"curve parameters not numbers", st0, method, "EvalCurve", {Strings({"a"})}, 13},
        {"curve parameters not an array", st0, method, "EvalCurve", {0.5}, 13},
        {"surface parameters one column", hull, method, "EvalSurface", {Doubles({0.5, 0.5})}, 13},
        {"surface parameter not finite",
         hull,
         method,
         "EvalSurface",
         {MakeArr("R8", {1, 1, 1, 2}, {std::nan(""), 0.0})},
         12002},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Try(c.on, c.kind, c.member, c.args).Number, c.number) << c.what;
    // Lower bounds -1 and 0 are read as given.
    EXPECT_EQ(ReadArr(Call(st0, "EvalCurve", {Doubles({0.1, 0.2, 0.3}, -1)})).bounds,
              (QVariantList{1, 3, 1, 3}));
    // A hidden object is never drawn: no box until its table is made.
    pa::Error e;
    const pa::Object hidden =
        objects.ObjectFrom(Call(objects, "Add", {QStringLiteral("AbsPoint hp 9 -1 / 1 2 3 ;")}), e);
    EXPECT_EQ(Try(hidden, get, "BoundingBox", {}).Number, 12015);
    Get(hidden, "Table");
    EXPECT_EQ(ReadArr(Get(hidden, "BoundingBox")).values, (QVariantList{1.0, 2.0, 3.0, 1.0, 2.0, 3.0}));
    // A plane through a repeated point has no normal: the plane is in
    // error, told apart from an object that is no plane at all.
    const pa::Object flat =
        objects.ObjectFrom(Call(objects, "Add", {QStringLiteral("Plane3 flat 9 1 / s0p0 s0p1 s0p0 ;")}), e);
    ASSERT_FALSE(flat.IsNull());
    const pa::Error inError = Try(flat, method, "EvalPlane", {});
    EXPECT_EQ(inError.Number, 12023);
    // A surface that goes into error answers no box, as it answers no
    // points: a 2 x 2 net told to have 3 columns.
    const pa::Object net = objects.ObjectFrom(
        Call(objects, "Add", {QStringLiteral("BSurf net 1 1 4x1 4x1 0 / 1 1 2 { s0p0 s0p1 s0p2 s0p3 } ;")}), e);
    ASSERT_FALSE(net.IsNull());
    EXPECT_EQ(ReadArr(Get(net, "BoundingBox")).values.size(), 6);
    ASSERT_EQ(ReadArr(Get(net, "FixedIntegers")).values, (QVariantList{1, 1, 2}));
    Put(net, "FixedIntegers", MakeArr("I2", {1, 3}, {I2(1), I2(1), I2(3)}));
    EXPECT_EQ(Try(net, method, "EvalSurface", {MakeArr("R8", {1, 1, 1, 2}, {0.5, 0.5})}).Number, 12002);
    EXPECT_EQ(Try(net, get, "BoundingBox", {}).Number, 12015);
    EXPECT_EQ(inError.Description, QStringLiteral("Plane is in error."));
}

// Defining data: reads, replaces, refusals in words, no cycle.
TEST_F(ObjectsTest, DefiningDataReadsAndReplaces) {
    const pa::Object st0 = Named("st0"), hull = Named("hull"), p = Named("s0p1");
    QStringList sups;
    for (const QVariant &v : ReadArr(Get(st0, "Supports")).values)
        sups << NameOf(v);
    // The relabel (the default object) comes first.
    ASSERT_EQ(sups.size(), 5);
    EXPECT_EQ(sups.mid(1), (QStringList{"s0p0", "s0p1", "s0p2", "s0p3"}));

    // A support that depends on the object would make a cycle.
    const pa::Error cycle = Try(st0, pa::CallKind::PropertyPut, "Supports",
                                {MakeArr("DISPATCH", {1, 5},
                                         {ReadArr(Get(st0, "Supports")).values[0], Path(Named("s0p0")),
                                          Path(hull), Path(Named("s0p2")), Path(Named("s0p3"))})});
    EXPECT_EQ(cycle.Number, 12008);
    EXPECT_EQ(cycle.Description.toStdString(), "CLoftSurf hull cannot serve as a support for BCurve st0.");
    EXPECT_EQ(kx_CycleExists(kernel, nullptr), 0);
    EXPECT_EQ(Try(st0, pa::CallKind::PropertyPut, "Supports", {Doubles({1, 2})}).Number, 12030);

    // Reals of a point; a curve has none.
    EXPECT_EQ(ReadArr(Get(p, "Floats")).values, (QVariantList{0.0, 1.2, 0.15}));
    Put(p, "Floats", Doubles({0.0, 1.3, 0.15}));
    EXPECT_EQ(ReadArr(Get(p, "Floats")).values, (QVariantList{0.0, 1.3, 0.15}));
    EXPECT_EQ(Try(st0, pa::CallKind::PropertyGet, "Floats", {}).Number, 12010);
    EXPECT_EQ(Try(p, pa::CallKind::PropertyPut, "Floats", {Strings({"x"})}).Number, 12032);
    // A knot list holds all its reals in its list: fewer values shorten the
    // list to them, more lengthen it.
    pa::Error e;
    const pa::Object knots =
        objects.ObjectFrom(Call(objects, "Add",
                                {QStringLiteral("KnotList kn\n    A:KXKListCount(1)\n    A:KXKListSize0(4) /\n"
                                                "    { 0 0.25 0.5 1 } ;")}),
                           e);
    ASSERT_FALSE(knots.IsNull());
    Put(knots, "Floats", Doubles({0.0, 0.4, 1.0}));
    EXPECT_EQ(ReadArr(Get(knots, "Floats")).values, (QVariantList{0.0, 0.4, 1.0}));
    EXPECT_EQ(ReadArr(Get(knots, "VariableListItems", {I2(1)})).values.size(), 3);
    Put(knots, "Floats", Doubles({0.0, 0.1, 0.2, 0.3, 1.0}));
    EXPECT_EQ(ReadArr(Get(knots, "Floats")).values, (QVariantList{0.0, 0.1, 0.2, 0.3, 1.0}));

    // Integers; strings by index; fixed integers of a surface skip its
    // divisions and orientation.
    const Arr ints = ReadArr(Get(hull, "Integers"));
    EXPECT_EQ(ints.type, QStringLiteral("I2"));
    EXPECT_EQ(ints.values.size(), kx_NIntegers(K("hull")));
    for (int i : {0, kx_NStrings(K("st0")) + 1})
        EXPECT_EQ(Try(st0, pa::CallKind::PropertyGet, "String", {I2(i)}).Number, 12012) << i;
    EXPECT_EQ(Get(hull, "Orientation").toInt(), 0);
    Put(hull, "Orientation", I2(1));
    EXPECT_EQ(Get(hull, "Orientation").toInt(), 1);
    EXPECT_EQ(Try(st0, pa::CallKind::PropertyGet, "Orientation", {}).Number, 12040);
    EXPECT_EQ(Try(p, pa::CallKind::PropertyGet, "Relabel", {}).Number, 12038);
    EXPECT_EQ(Try(st0, pa::CallKind::PropertyPut, "Relabel", {Path(p)}).Number, 12039);
    EXPECT_EQ(Try(p, pa::CallKind::PropertyGet, "FixedStrings", {}).Number, 12027);
}

TEST_F(ObjectsTest, SelectionSetFollowsTheDocument) {
    const pa::Object sel = Obj(model, "SelectionSet");
    EXPECT_EQ(ReadArr(Get(sel, "SelectedObjects")).bounds, (QVariantList{1, 0}));
    EXPECT_FALSE(Call(sel, "IsSupportSet").toBool());

    const pa::Error e = Try(sel, pa::CallKind::Method, "Append", {Strings({"st0", "nothere"})});
    EXPECT_EQ(e.Number, 12500);
    EXPECT_EQ(e.Description.toStdString(), "Error - nothere does not exist.");
    Call(sel, "Append", {Doubles({1, 2})}); // nothing appended, no error
    Call(sel, "Append", {MakeArr("DISPATCH", {1, 1}, {Path(Named("st0"))})});
    auto selected = [&] {
        QStringList names;
        for (const QVariant &v : ReadArr(Get(sel, "SelectedObjects")).values)
            names << NameOf(v);
        return names;
    };
    EXPECT_EQ(selected(), (QStringList{"st0", "st0"}));
    Call(sel, "Remove", {QStringLiteral("st0")});
    EXPECT_EQ(selected(), (QStringList{"st0"}));
    Put(sel, "SelectedObjects", MakeArr("DISPATCH", {1, 2}, {Path(Named("keel")), Path(Named("hull"))}));
    EXPECT_EQ(selected(), (QStringList{"keel", "hull"}));

    // The supports of the selection come in without a box; the box's text
    // is the caller's.
    Call(sel, "Clear");
    Call(sel, "Append", {Strings({"hull"})});
    const QString text = Call(sel, "SelectSupports", {I2(0)}).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("6 objects will be added to Selection Set:")))
        << text.toStdString();
    EXPECT_EQ(selected(), (QStringList{"hull", "st0", "st1", "st2", "st3", "st4", "st5"}));
    Call(sel, "Clear");
    EXPECT_TRUE(selected().isEmpty());

    // Names typed as the bus's own array of strings (what a client that
    // types its values, python's dbus among them, sends) select as well.
    const QVariant typed = QVariantList{QStringLiteral("BSTR"), QVariantList{1, 2}, QStringList{"keel", "nothere"}};
    const pa::Error te = Try(sel, pa::CallKind::Method, "Append", {typed});
    EXPECT_EQ(te.Number, 12500);
    EXPECT_EQ(te.Description.toStdString(), "Error - nothere does not exist.");
    EXPECT_EQ(selected(), (QStringList{"keel"}));
    Put(sel, "SelectedObjects", QVariantList{QStringLiteral("BSTR"), QVariantList{1, 2}, QStringList{"hull", "st0"}});
    EXPECT_EQ(selected(), (QStringList{"hull", "st0"}));
    Call(sel, "Clear");
}

// A point the user nudges with Ctrl+Up in the program is moved live and
// recorded only when Ctrl comes up: until then a client's calls that would
// change the model answer 13100 and change nothing, while reads answer.
TEST_F(ObjectsTest, ChangesWaitForTheUsersKeyboardNudge) {
    const pa::Object sel = Obj(model, "SelectionSet");
    Call(sel, "Append", {Strings({"s0p1"})});
    const pa::Object point = Named("s0p1");
    const QVariantList start = ReadArr(Get(point, "Floats")).values;
    ASSERT_EQ(start.size(), 3);
    const int count = Get(objects, "Count").toInt();
    QString window;
    for (const auto &w : TopWindows(program.processId()))
        if (w.second == QLatin1String("Vesmar")) window = w.first;
    ASSERT_FALSE(window.isEmpty()) << TopWindowTitles(program.processId()).join(u',').toStdString();
    PressCtrl(window, "Up");
    // The point moves as the user sees it move; Ctrl is still held.
    ASSERT_TRUE(
        corview_test::WaitUntil([&] { return ReadArr(Get(point, "Floats")).values != start; }, 120000));
    const QVariantList nudged = ReadArr(Get(point, "Floats")).values;
    const struct {
        const char *what;
        pa::Error e;
    } refused[] = {
        {"Model.DivMult = 3", Try(model, pa::CallKind::PropertyPut, QStringLiteral("DivMult"), {I2(3)})},
        {"KXObjects.Add", Try(objects, pa::CallKind::Method, QStringLiteral("Add"),
                              {QStringLiteral("AbsPoint zz 9 1 / 1 1 1 ;")})},
        {"KXObject.Floats = ...",
         Try(point, pa::CallKind::PropertyPut, QStringLiteral("Floats"), {Doubles({5, 5, 5})})},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(r.e.Number, 13100) << r.what;
        EXPECT_TRUE(r.e.Description.contains(QStringLiteral("changed nothing"))) << r.e.Text().toStdString();
    }
    EXPECT_EQ(Get(model, "DivMult").toInt(), 1);
    EXPECT_EQ(Get(objects, "Count").toInt(), count);
    EXPECT_EQ(ReadArr(Get(point, "Floats")).values, nudged);
    // Ctrl comes up: the box of the nudged values asks the user, and the
    // client still waits; Enter keeps them as one change, and the client's
    // call goes through.
    const auto shown = TopWindows(program.processId());
    PressCtrl(window, "Control_L", "release");
    QString box;
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] {
            for (const auto &w : TopWindows(program.processId()))
                if (!shown.contains(w)) box = w.first;
            return !box.isEmpty();
        },
        120000))
        << TopWindowTitles(program.processId()).join(u',').toStdString();
    EXPECT_EQ(Try(model, pa::CallKind::PropertyPut, QStringLiteral("DivMult"), {I2(3)}).Number, 13100);
    PressCtrl(box, "Return", "plain");
    ASSERT_TRUE(corview_test::WaitUntil(
        [&] { return !Try(model, pa::CallKind::PropertyPut, QStringLiteral("DivMult"), {I2(3)}).IsSet(); },
        120000));
    EXPECT_EQ(Get(model, "DivMult").toInt(), 3);
    // The box keeps the values as it shows them, to the model's places.
    const QVariantList kept = ReadArr(Get(point, "Floats")).values;
    ASSERT_EQ(kept.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(kept[i].toDouble(), nudged[i].toDouble(), 1e-3) << i;
    EXPECT_NE(kept, start);
}

// A small model built object by object over the bus saves as the same
// model built through the kernel's records.
TEST_F(ObjectsTest, ModelBuiltOverTheBusSavesAsTheKernelsRecords) {
    const pa::Object models = Obj(app, "Models");
    pa::Error e;
    const pa::Object fresh = models.ObjectFrom(Call(models, "Add"), e);
    ASSERT_FALSE(fresh.IsNull());
    const pa::Object objs = Obj(fresh, "KXObjects");
    const QStringList records = {
        "AbsPoint a 9 1 / 0.000 0.000 0.000 ;",
        "AbsPoint b 9 1 / 1.000 0.500 0.000 ;",
        "AbsPoint c 9 1 / 2.000 0.000 0.250 ;",
        "BCurve k 10 1 8x2 / * 2 { a b c } ;",
    };
    for (const QString &r : records)
        Call(objs, "Add", {r});
    const pa::Object b = Obj(objs, "KXObject", {QStringLiteral("b")});
    Put(b, "Floats", Doubles({1.0, 0.75, 0.0}));
    Put(Obj(objs, "KXObject", {QStringLiteral("k")}), "Color", I2(12));
    const QString busFile = dir.filePath(QStringLiteral("bus.vz2"));
    Call(fresh, "SaveAs", {busFile});

    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    for (QString r : records) {
        if (r.startsWith(QLatin1String("AbsPoint b")))
            r = QStringLiteral("AbsPoint b 9 1 / 1.000 0.750 0.000 ;");
        if (r.startsWith(QLatin1String("BCurve")))
            r.replace(QLatin1String(" 10 1 "), QLatin1String(" 12 1 "));
        ASSERT_NE(kx_CreateObjectFromSyntax(m, r.toLatin1().constData(), nullptr), nullptr)
            << r.toStdString();
    }
    const QString kernelFile = dir.filePath(QStringLiteral("kernel.vz2"));
    ASSERT_EQ(kx_SaveModelToFile(QFile::encodeName(kernelFile).constData(), m, 1, 0), 0);
    kx_DestroyModel(m);
    auto objectRecords = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray all = f.readAll();
        return all.mid(all.indexOf("BeginModel;"));
    };
    EXPECT_EQ(objectRecords(busFile), objectRecords(kernelFile));
}

// The model's picture for other programs: through the Model object, and
// through the desktop's thumbnailer on the model file.
TEST_F(ObjectsTest, PictureOfTheFirstWireframeView) {
    auto drawn = [](const QImage &img) {
        // Lines in colour over the black background, spread over the picture.
        int lit = 0, left = img.width(), right = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) > 20) {
                    ++lit;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return lit > img.width() && right - left > img.width() / 2;
    };
    const QString png = dir.filePath(QStringLiteral("model.png"));
    Call(model, "Picture", {png, 300});
    const QImage bus(png);
    ASSERT_FALSE(bus.isNull());
    EXPECT_EQ(std::max(bus.width(), bus.height()), 300);
    EXPECT_TRUE(drawn(bus));
    EXPECT_EQ(Try(model, pa::CallKind::Method, "Picture", {5}).Number, 11000);
    const pa::Error e = Try(model, pa::CallKind::Method, "Picture", {dir.path()});
    EXPECT_EQ(e.Number, 11014);
    // A FIFO or a device at the name is refused and left as it is: the
    // picture is never renamed over it.
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.png")));
    const QByteArray device = QFile::encodeName(dir.filePath(QStringLiteral("null.png")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const bool haveDevice = ::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    for (const QByteArray &target : {fifo, device}) {
        if (target == device && !haveDevice) continue; // no right to make a device node here
        SCOPED_TRACE(target.constData());
        EXPECT_EQ(Try(model, pa::CallKind::Method, "Picture", {QFile::decodeName(target), 100}).Number, 11014);
        struct stat st {};
        ASSERT_EQ(::lstat(target.constData(), &st), 0);
        EXPECT_TRUE(target == fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
    }

    // With a second wireframe window, turned, the picture still comes from
    // the first one, unchanged to the pixel.
    const QString first = dir.filePath(QStringLiteral("first.png")), second = dir.filePath(QStringLiteral("second.png"));
    Call(model, "Picture", {first, 0});
    const pa::Object views = Obj(model, "Views");
    Call(views, "Open", {I2(0), I2(0), I2(0)});
    ASSERT_EQ(Get(views, "Count").toInt(), 2);
    // The command turns the active view: the new one, once it is active.
    const QString second1 = Obj(views, "View", {I2(1)}).Path();
    ASSERT_TRUE(corview_test::WaitUntil([&] { return Obj(views, "ActiveView").Path() == second1; }, 120000));
    EXPECT_EQ(Call(app, "Command", {QStringLiteral("Spin 40")}).toInt(), 0);
    Call(model, "Picture", {second, 0});
    EXPECT_EQ(QImage(second), QImage(first));
    pa::Error closed;
    Obj(views, "View", {I2(1)}).Call(QStringLiteral("Close"), {}, closed);
    EXPECT_FALSE(closed.IsSet());

    QProcess thumb;
    thumb.setProcessEnvironment(corview_test::ProgramEnvironment(dir.filePath(QStringLiteral("thumb"))));
    const QString out = dir.filePath(QStringLiteral("thumb.png"));
    thumb.start(QStringLiteral(THUMBNAILER_PATH),
                {QStringLiteral("-s"), QStringLiteral("128"), modelFile, out});
    ASSERT_TRUE(thumb.waitForFinished(120000));
    EXPECT_EQ(thumb.exitCode(), 0);
    const QImage small(out);
    EXPECT_EQ(std::max(small.width(), small.height()), 128);
    EXPECT_TRUE(drawn(small));
    // Nothing was written beside the model.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("workboat.TMP"))));
}

// The remaining setters and getters against the kernel doing the same on
// its own copy of the model.
// A put the kernel refuses answers the member's error and changes nothing:
// texts no record can hold, a knot list or an offset surface left without
// a value, a poly curve given a new count of supports. The model saved
// after them reads back without an error.
TEST_F(ObjectsTest, RefusedPutsAnswerTheirErrorAndChangeNothing) {
    pa::Error e;
    const QString file = dir.filePath(QStringLiteral("w.3DA"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 0 0 0\n2 1 0 0\n2 1 1 0\n");
    }
    const pa::Object wire = objects.ObjectFrom(
        Call(objects, "Add", {QStringLiteral("WireFrame wf 3 1 / \"%1\" * ;").arg(file)}), e);
    ASSERT_FALSE(wire.IsNull()) << e.Text().toStdString();
    const QString stored = Get(wire, "String", {I2(1)}).toString();
    for (const QString &bad : {QStringLiteral("a\"b"), QStringLiteral("two\nlines")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(Try(wire, pa::CallKind::PropertyPut, "String", {I2(1), bad}).Number, 12013);
        EXPECT_EQ(Try(wire, pa::CallKind::PropertyPut, "FixedStrings", {Strings({bad})}).Number, 12013);
        EXPECT_EQ(Get(wire, "String", {I2(1)}).toString(), stored);
    }

    const pa::Object knots =
        objects.ObjectFrom(Call(objects, "Add",
                                {QStringLiteral("KnotList kn\n    A:KXKListCount(1)\n    A:KXKListSize0(4) /\n"
                                                "    { 0 0.25 0.5 1 } ;")}),
                           e);
    ASSERT_FALSE(knots.IsNull());
    const pa::Object shell = Named("shell");
    for (const pa::Object &o : {knots, shell}) {
        const QVariantList before = ReadArr(Get(o, "Floats")).values;
        EXPECT_EQ(Try(o, pa::CallKind::PropertyPut, "Floats", {Doubles({})}).Number, 12010);
        EXPECT_EQ(ReadArr(Get(o, "Floats")).values, before);
    }

    const pa::Object poly = objects.ObjectFrom(
        Call(objects, "Add", {QStringLiteral("PolyCurve pc 10 1 8x2 / * { st0 .5 st1 1 } ;")}), e);
    ASSERT_FALSE(poly.IsNull());
    {
        const QVariantList before = ReadArr(Get(poly, "Supports")).values;
        QVariantList more = before;
        more << Path(Named("st2"));
        const pa::Error grown =
            Try(poly, pa::CallKind::PropertyPut, "Supports", {MakeArr("DISPATCH", {1, int(more.size())}, more)});
        if (grown.IsSet())
            EXPECT_EQ(ReadArr(Get(poly, "Supports")).values, before) << grown.Text().toStdString();
        else
            EXPECT_EQ(ReadArr(Get(poly, "Supports")).values.size(), more.size());
    }

    // Saved, the model reads back in the kernel without an object in error.
    Call(model, "Save", {});
    kx_MODEL back = nullptr;
    ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(modelFile).constData(), nullptr, &back), 0);
    for (const char *name : {"kn", "shell", "wf"}) {
        kx_OBJ o = kx_GetObjectFromName(back, name);
        ASSERT_NE(o, nullptr) << name;
        kx_ForceValidTable(o);
        EXPECT_EQ(kx_GetObjectError(o), 0) << name;
    }
    kx_DestroyModel(back);
}

TEST_F(ObjectsTest, SettersAgreeWithTheKernel) {
    const pa::Object p = Named("s0p0"), hull = Named("hull"), transom = Named("transom");
    Put(p, "Weight", 2.5);
    kx_SetObjectUnitWt(K("s0p0"), 2.5);
    EXPECT_EQ(Get(p, "Weight").toDouble(), kx_GetObjectUnitWt(K("s0p0")));
    Put(p, "Visibility", I2(0));
    EXPECT_EQ(Get(p, "Visibility").toInt(), 0);

    // Integers: the orientation integer set through the whole list.
    QVariantList ints = ReadArr(Get(hull, "Integers")).values;
    ASSERT_GE(ints.size(), 5);
    ints[4] = I2(1);
    Put(hull, "Integers", MakeArr("I2", {1, int(ints.size())}, ints));
    EXPECT_EQ(Get(hull, "Orientation").toInt(), 1);
    // Fixed integers skip the divisions and the orientation.
    const int fixedInts = kx_NFixedIntegers(kx_GetObjectType(K("hull"))) - 5;
    if (fixedInts < 1)
        EXPECT_EQ(Try(hull, pa::CallKind::PropertyGet, "FixedIntegers", {}).Number, 12033);
    else
        EXPECT_EQ(ReadArr(Get(hull, "FixedIntegers")).values.size(), fixedInts);
    EXPECT_EQ(Try(hull, pa::CallKind::PropertyPut, "FixedIntegers", {Doubles({1.5})}).Number, 12034);

    // Fixed supports: a refused third element leaves the first two as they
    // were.
    const QVariantList before = ReadArr(Get(transom, "FixedSupports")).values;
    ASSERT_EQ(before.size(), kx_NFixedSupports(kx_GetObjectType(K("transom"))));
    ASSERT_GE(before.size(), 3);
    const pa::Error e = Try(transom, pa::CallKind::PropertyPut, "FixedSupports",
                            {MakeArr("DISPATCH", {1, 3}, {before[0], before[2], Path(Named("cl"))})});
    EXPECT_EQ(e.Number, 12008);
    EXPECT_EQ(ReadArr(Get(transom, "FixedSupports")).values, before);
    // The fixed reals of a point are its coordinates.
    Put(p, "FixedFloats", Doubles({0.5, 0.0, 0.0}));
    EXPECT_EQ(ReadArr(Get(p, "FixedFloats")).values.value(0).toDouble(), 0.5);
    EXPECT_EQ(Try(p, pa::CallKind::PropertyPut, "FixedFloats", {Strings({"a"})}).Number, 12032);
    EXPECT_EQ(Try(p, pa::CallKind::PropertyPut, "FixedStrings", {Doubles({1})}).Number, 12028);

    // The items of a variable-length list: the stations of the loft.
    const Arr items = ReadArr(Get(hull, "VariableListItems", {I2(1)}));
    EXPECT_EQ(items.bounds, (QVariantList{1, 6}));
    QStringList stations;
    for (const QVariant &v : items.values)
        stations << NameOf(v);
    EXPECT_EQ(stations, (QStringList{"st0", "st1", "st2", "st3", "st4", "st5"}));
    EXPECT_EQ(Try(hull, pa::CallKind::PropertyGet, "VariableListItems", {I2(2)}).Number, 12036);
    EXPECT_EQ(Try(Named("cl"), pa::CallKind::PropertyGet, "VariableListItems", {I2(1)}).Number, 12035);
    // Replacing the items: the first five stations in reverse order, the
    // sixth item removed; the hull is lofted through them again.
    QVariantList reversed;
    for (int i = 4; i >= 0; --i)
        reversed << items.values.value(i);
    const pa::Error replaced = Try(hull, pa::CallKind::PropertyPut, "VariableListItems",
                                   {I2(1), MakeArr("VARIANT", {1, 5}, reversed)});
    EXPECT_FALSE(replaced.IsSet()) << replaced.Text().toStdString();
    QStringList now;
    for (const QVariant &v : ReadArr(Get(hull, "VariableListItems", {I2(1)})).values)
        now << NameOf(v);
    EXPECT_EQ(now, (QStringList{"st4", "st3", "st2", "st1", "st0"}));
    EXPECT_EQ(ReadArr(Get(hull, "Table")).type.isEmpty(), false);
    EXPECT_EQ(Try(hull, pa::CallKind::PropertyPut, "VariableListItems",
                  {I2(1), MakeArr("VARIANT", {1, 1, 1, 1, 1, 1}, {reversed.value(0)})})
                  .Number,
              12037);
    EXPECT_EQ(Try(hull, pa::CallKind::PropertyPut, "VariableListItems", {I2(2), QVariant(reversed)}).Number,
              12036);
    EXPECT_EQ(Obj(hull, "Model").Path(), model.Path());
    EXPECT_FALSE(Obj(hull, "Application").IsNull());
    EXPECT_EQ(Obj(objects, "Model").Path(), model.Path());
}

// A client of another make (gdbus) reads the same objects: the values
// travel as plain bus variants, and a refusal as the automation error.
TEST_F(ObjectsTest, AnotherClientReadsTheObjects) {
    auto gdbus = [&](const QString &path, const QString &member, int kind, const QString &args,
                     QString *err) {
        QProcess p;
        p.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", "Vesmar.Application", "--object-path", path, "--method",
                 "Vesmar.Automation.Invoke", member, QString::number(kind), args});
        if (!p.waitForFinished(120000)) ADD_FAILURE() << "gdbus did not answer within 120 s";
        if (err) *err = QString::fromUtf8(p.readAllStandardError());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    const QString count = gdbus(objects.Path(), "Count", 2, "@av []", nullptr);
    EXPECT_EQ(count, QStringLiteral("([<%1>],)").arg(8 + kx_NObjects(kernel)));
    const QString hull = gdbus(objects.Path(), "KXObject", 2, "[<'hull'>]", nullptr);
    EXPECT_EQ(hull, QStringLiteral("([<objectpath '%1'>],)").arg(Named("hull").Path()));
    EXPECT_EQ(gdbus(Named("hull").Path(), "EntityClassName", 2, "@av []", nullptr),
              QStringLiteral("([<'Surface'>],)"));
    QString err;
    gdbus(Named("hull").Path(), "EvalCurve", 1, "[<'t'>]", &err);
    EXPECT_TRUE(err.contains(QStringLiteral("Vesmar.Automation.Error: 12024: Object is not a curve.")))
        << err.toStdString();
}

} // namespace

// Every scalar setter of a KXObject given an empty value, a malformed
// number, a value the kernel refuses and a good one, with the program run
// in the C locale and in a German one: each answers a failure with its
// number and reason and leaves the object as it was, or succeeds and the
// object reads back as set, over the bus and from the saved file.
TEST_F(ObjectsTest, SettersRefuseWithAReasonOrKeepWhatTheyTook) {
    struct Member {
        const char *name;
        std::function<QVariant(kx_OBJ)> stored; // the value as the file carries it
        std::vector<QVariant> values;
    };
    const QString lines = QStringLiteral("two\nlines");
    const std::vector<Member> members = {
        {"Color",
         [](kx_OBJ o) { return QVariant(kx_GetObjectColor(o)); },
         {QString(), QStringLiteral("1,5"), QStringLiteral("1.5x"), I2(300), I2(-1), I2(7)}},
        {"Visibility",
         [](kx_OBJ o) { return QVariant(kx_GetObjectVis(o)); },
         {QString(), QStringLiteral("1,5"), QStringLiteral("1.5x"), I2(0x4000), I2(2)}},
        {"Layer",
         [](kx_OBJ o) { return QVariant(kx_GetObjectLayer(o)); },
         {QString(), QStringLiteral("1,5"), QStringLiteral("1.5x"), 256, 3}},
        {"Weight",
         [](kx_OBJ o) { return QVariant(kx_GetObjectUnitWt(o)); },
         {QString(), QStringLiteral("1,5"), QStringLiteral("1.5x"), QStringLiteral("inf"),
          QStringLiteral("nan"), std::numeric_limits<double>::infinity(), QStringLiteral("2.5")}},
        {"UserData",
         [](kx_OBJ o) {
             return QVariant(QString::fromLatin1(kx_GetObjectRemark(o) ? kx_GetObjectRemark(o) : ""));
         },
         {QString(), lines, QStringLiteral("a\rb"), QStringLiteral("1,5")}},
        {"Name",
         [](kx_OBJ o) { return QVariant(QString::fromLatin1(kx_GetObjectName(o))); },
         {QString(), QStringLiteral("1,5"), QStringLiteral("a b"), QStringLiteral("pt1")}},
    };
    int cases = 0;
    QStringList broken;
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        if (std::string(locale) != "C") {
            // The program again, in the German locale, on the saved model.
            corview_test::StopProgram(program);
            qputenv("LC_ALL", locale);
            pa::Error e;
            app = corview_test::StartAndAttach(program, dir.path(), modelFile, e);
            qunsetenv("LC_ALL");
            ASSERT_FALSE(e.IsSet()) << e.Text().toStdString();
            model = Obj(app, "ActiveModel");
            objects = Obj(model, "KXObjects");
        }
        QMap<QString, QVariant> taken; // member -> the value the object must carry
        for (const Member &m : members) {
            const pa::Object p = Named(std::string(locale) == "C" ? "s0p1" : "pt1");
            for (const QVariant &v : m.values) {
                ++cases;
                const QString what =
                    QStringLiteral("%1 %2 = %3")
                        .arg(QString::fromLatin1(locale), QString::fromLatin1(m.name), v.toString());
                const QVariant before = Get(p, m.name);
                const pa::Error e = Try(p, pa::CallKind::PropertyPut, QString::fromLatin1(m.name), {v});
                const QVariant after = Get(p, m.name);
                if (e.IsSet()) {
                    if (e.Description.trimmed().isEmpty() || e.Number == 0)
                        broken << what + QStringLiteral(": refused without a reason");
                    if (after != before) broken << what + QStringLiteral(": refused but changed");
                } else if (std::string(m.name) == "Weight" ? !(after.toDouble() == v.toString().toDouble())
                                                           : after.toString() != v.toString()) {
                    broken << what + QStringLiteral(": accepted but reads back %1").arg(after.toString());
                } else {
                    taken[QString::fromLatin1(m.name)] = after;
                }
            }
        }
        // Saved, the file carries what was taken.
        Call(model, "Save", {});
        kx_MODEL back = nullptr;
        ASSERT_EQ(kx_LoadModelFromFile(QFile::encodeName(modelFile).constData(), nullptr, &back), 0)
            << locale;
        kx_OBJ o = kx_GetObjectFromName(back, "pt1");
        ASSERT_NE(o, nullptr) << locale;
        for (const Member &m : members) {
            const QVariant want = taken.value(QString::fromLatin1(m.name));
            if (!want.isValid()) continue;
            const QVariant got = m.stored(o);
            if (std::string(m.name) == "Weight" ? got.toDouble() != want.toDouble()
                                                : got.toString() != want.toString())
                broken << QStringLiteral("%1 %2: saved as %3, set as %4")
                              .arg(QString::fromLatin1(locale), QString::fromLatin1(m.name), got.toString(),
                                   want.toString());
        }
        kx_DestroyModel(back);
    }

    // Integers the kernel refuses (a curve's division count of 0): an
    // answer with the reason, and the curve keeps its counts.
    {
        ++cases;
        const pa::Object st1 = Named("st1");
        const QVariantList before = ReadArr(Get(st1, "Integers")).values;
        QVariantList zero = before;
        zero[0] = I2(0);
        const pa::Error e =
            Try(st1, pa::CallKind::PropertyPut, "Integers", {MakeArr("I2", {1, int(zero.size())}, zero)});
        if (!e.IsSet()) broken << QStringLiteral("Integers with a division count of 0 accepted");
        if (ReadArr(Get(st1, "Integers")).values != before)
            broken << QStringLiteral("Integers refused but changed");
    }
    // Reals that are no finite number: refused as no array of doubles.
    for (const char *member : {"Floats", "FixedFloats"}) {
        ++cases;
        const pa::Object pt = Named("pt1");
        const QVariantList before = ReadArr(Get(pt, member)).values;
        const pa::Error e = Try(pt, pa::CallKind::PropertyPut, QString::fromLatin1(member),
                                {Doubles({std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0})});
        if (e.Number != 12032)
            broken << QStringLiteral("%1 = NaN: answered %2 %3").arg(member).arg(e.Number).arg(e.Description);
        if (ReadArr(Get(pt, member)).values != before)
            broken << QStringLiteral("%1 = NaN: changed").arg(member);
    }
    // The verbs, as a client runs them: a malformed number or a value the
    // kernel refuses fails the line with its reason and sets nothing.
    {
        const pa::Object st1 = Named("st1"), pt = Named("pt1");
        for (const char *line :
             {"SetInteger st1 1 1,5", "SetInteger st1 1 1.5x", "SetInteger st1 1 0", "SetInteger st1 1 \"\"",
              "SetFloat pt1 1 1,5", "SetFloat pt1 1 1.5x", "SetFloat pt1 1 nan", "SetFloat pt1 1 \"\""}) {
            ++cases;
            const QVariantList ints = ReadArr(Get(st1, "Integers")).values;
            const QVariantList reals = ReadArr(Get(pt, "Floats")).values;
            const pa::Error e =
                Try(app, pa::CallKind::Method, QStringLiteral("Command"), {QString::fromLatin1(line)});
            if (!e.IsSet() || e.Description.trimmed().isEmpty())
                broken << QString::fromLatin1(line) + QStringLiteral(": no failure with a reason");
            if (ReadArr(Get(st1, "Integers")).values != ints || ReadArr(Get(pt, "Floats")).values != reals)
                broken << QString::fromLatin1(line) + QStringLiteral(": changed");
        }
    }
    std::printf("%d setter cases, %lld break the rule\n", cases, static_cast<long long>(broken.size()));
    for (const QString &b : broken)
        ADD_FAILURE() << b.toStdString();
}

// A support that stands on the object itself: the kernel refuses it, and
// the program answers as for one that cannot serve, changing nothing.
TEST_F(ObjectsTest, SupportThatDependsOnTheObjectIsRefusedAsTheKernelDoes) {
    pa::Error e;
    const QString bead = QStringLiteral("AbsBead bd 10 1 / st0 .5 ;");
    ASSERT_FALSE(objects.ObjectFrom(Call(objects, "Add", {bead}), e).IsNull());
    SDAH undefined{0, nullptr};
    kx_OBJ kb = kx_CreateObjectFromSyntax(kernel, bead.toLatin1().constData(), &undefined);
    ASSERT_NE(kb, nullptr);
    // The kernel, on its own copy of the model: the bead cannot support st0.
    EXPECT_EQ(kx_SetObjectUnreal(K("st0"), 2, kb), KX_ERR_CYCLIC_DEPENDENCY);
    EXPECT_EQ(kx_SetObjectUnreal(K("st0"), 2, K("s1p2")), 0);

    const pa::Object st0 = Named("st0");
    const QVariantList before = ReadArr(Get(st0, "Supports")).values;
    ASSERT_EQ(before.size(), 5); // the relabel, then the four points
    QVariantList cyclic = before;
    cyclic[3] = Path(Named("bd"));
    for (const char *member : {"Supports", "FixedSupports"}) {
        if (std::string(member) == "FixedSupports" && kx_NFixedSupports(kx_GetObjectType(K("st0"))) < 3)
            continue;
        const pa::Error refused = Try(st0, pa::CallKind::PropertyPut, QString::fromLatin1(member),
                                      {MakeArr("DISPATCH", {1, 5}, cyclic)});
        EXPECT_EQ(refused.Number, 12008) << member;
        EXPECT_EQ(refused.Description, QStringLiteral("AbsBead bd cannot serve as a support for BCurve st0."))
            << member;
        EXPECT_EQ(ReadArr(Get(st0, "Supports")).values, before) << member;
    }
    // One more item in the list of the bead's host: refused the same way.
    QVariantList longer = before;
    longer << Path(Named("bd"));
    EXPECT_EQ(Try(st0, pa::CallKind::PropertyPut, "Supports", {MakeArr("DISPATCH", {1, 6}, longer)}).Number,
              12008);
    EXPECT_EQ(ReadArr(Get(st0, "Supports")).values, before);
}
