// Field binders: a dialog's fields exchanged with its widgets without
// showing it, each kind's check and message, and nothing taken from a
// refused exchange.
#include "dialogs/field_binders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// The defaults all lie within the limits bound in SetUp, so a test that changes nothing must get
// through the exchange without a refusal.
struct Fields {
    double gap = 0.5;
    QString gapText = QStringLiteral("0.5");
    // 0.1f widened to double is about 0.100000001, so the expected text "0.1" shows that the value
    // is written at float precision.
    float factor = 0.1f;
    int copies = 2;
    QString name = QStringLiteral("Deck");
    QString formula = QStringLiteral("a + 1");
    int units = 2;
    int layer = 7;
    bool on = true;
    int colours = 1;
};

struct Widgets {
    QLineEdit gap, gapText, factor, copies, name, formula, layer;
    QComboBox units;
    QCheckBox on;
    QWidget group; // exclusive buttons are exclusive among siblings
    // The group is declared before its buttons because they take it as parent when constructed.
    // Destruction runs in reverse, so the buttons detach themselves before the group would delete
    // its children.
    QRadioButton wire{&group}, mono{&group};
    Widgets() { units.addItems({QStringLiteral("None"), QStringLiteral("ft-lb"), QStringLiteral("m-kg")}); }
};

class FieldBindersTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Real(&w.gap, f.gap, 0, HUGE_VAL, QStringLiteral("Gap must not be negative."));
        // Two edits feed f.gap. When gapText is changed to 2.25 while the gap edit still says 0.5,
        // the test expects 2.25, so this later binding has to win.
        b.RealText(&w.gapText, f.gapText, f.gap);
        b.Float(&w.factor, f.factor);
        b.Integer(&w.copies, f.copies, 1, 16);
        b.Name(&w.name, f.name, 8);
        b.Expression(&w.formula, f.formula);
        b.Unit(&w.units, f.units);
        b.Layer(&w.layer, f.layer);
        b.Check(&w.on, f.on);
        // The field holds the position in this list: 0 checks wire, 1 checks mono.
        b.Choice({&w.wire, &w.mono}, f.colours);
        b.ToWidgets();
    }
    Fields f;
    Widgets w;
    // Declared last so that it is destroyed first, before the fields and widgets it was bound to.
    FieldBinders b;
};

TEST_F(FieldBindersTest, FieldsGoToTheWidgetsAndComeBack) {
    EXPECT_EQ(w.gap.text(), QStringLiteral("0.5"));
    EXPECT_EQ(w.factor.text(), QStringLiteral("0.1"));
    EXPECT_EQ(w.copies.text(), QStringLiteral("2"));
    EXPECT_EQ(w.units.currentIndex(), 2);
    EXPECT_TRUE(w.mono.isChecked());
    EXPECT_FALSE(w.wire.isChecked());
    // Unchanged widgets give the fields back exactly.
    const Fields before = f;
    ASSERT_TRUE(b.FromWidgets(nullptr, true)) << b.Refusal().toStdString();
    EXPECT_EQ(f.factor, before.factor);
    EXPECT_EQ(f.gap, before.gap);

    w.gapText.setText(QStringLiteral(" 2.25 "));
    w.copies.setText(QStringLiteral("16"));
    // A name comes back without its outer blanks, whereas the gap text and the formula keep
    // theirs.
    w.name.setText(QStringLiteral("  Keel  "));
    EXPECT_EQ(w.name.maxLength(), 8); // the edit takes no more than a name may have
    w.formula.setText(QStringLiteral(" b*2 "));
    w.units.setCurrentIndex(1);
    w.layer.setText(QStringLiteral("255"));
    w.on.setChecked(false);
    w.wire.setChecked(true);
    ASSERT_TRUE(b.FromWidgets(nullptr, true)) << b.Refusal().toStdString();
    EXPECT_EQ(f.gap, 2.25);
    EXPECT_EQ(f.gapText, QStringLiteral(" 2.25 "));
    EXPECT_EQ(f.copies, 16);
    EXPECT_EQ(f.name, QStringLiteral("Keel"));
    EXPECT_EQ(f.formula, QStringLiteral(" b*2 "));
    EXPECT_EQ(f.units, 1);
    EXPECT_EQ(f.layer, 255);
    EXPECT_FALSE(f.on);
    EXPECT_EQ(f.colours, 0);
}

TEST_F(FieldBindersTest, ARefusalNamesItsReasonAndTakesNothing) {
    struct Case {
        // A member pointer lets the table name an edit without an instance; the loop applies it to
        // the fixture's own widgets.
        QLineEdit Widgets::*edit;
        const char *text;
        const char *message;
    };
    // The integer rows separate two checks: "2.5" is no integer at all, while 0 and 256 are
    // integers just outside their ranges.
    const Case cases[] = {
        {&Widgets::gap, "-1", "Gap must not be negative."},
        {&Widgets::gap, "nan", "Please enter a number."},
        {&Widgets::factor, "1..2", "Please enter a number."},
        {&Widgets::copies, "2.5", "Please enter an integer."},
        {&Widgets::copies, "0", "Please enter an integer between 1 and 16."},
        {&Widgets::layer, "256", "Please enter an integer between 0 and 255."},
    };
    for (const Case &c : cases) {
        // Rewrites every widget from the untouched fields, clearing the bad text of the previous
        // case so that each refusal has a single cause.
        b.ToWidgets();
        w.on.setChecked(false); // a change that must not be taken either
        QLineEdit &edit = w.*(c.edit);
        edit.setText(QLatin1String(c.text));
        EXPECT_FALSE(b.FromWidgets(nullptr, true)) << c.text;
        EXPECT_EQ(b.Refusal(), QLatin1String(c.message)) << c.text;
        EXPECT_TRUE(f.on) << c.text;
        EXPECT_EQ(f.gap, 0.5) << c.text;
    }
}

} // namespace
