/*
 * Ties dialog widgets to the fields of a plain struct, so that one loop fills the widgets and
 * another reads them back. Each binding method adds a binder with two closures: load writes the
 * field into the widget, and read checks the widget and hands back a commit closure holding the
 * new value. FromWidgets runs the commits only after every read has passed. The closures keep
 * references to the fields and bare pointers to the widgets, so both must still exist whenever
 * ToWidgets or FromWidgets is called.
 */
#include "dialogs/field_binders.h"

#include <platform/message_box.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Fifteen significant digits show 0.1 as 0.1, where seventeen would show 0.10000000000000001; the
// default of six would cut 1234.5678 to 1234.57.
QString ShownReal(double v) { return QString::number(v, 'g', 15); }

} // namespace

// Shared base of Real, Float and RealText, which differ only in how they store the number and what
// text they show. store gets the typed text as well as the number because RealText keeps both.
void FieldBinders::AddTextReal(QLineEdit *edit, std::function<void(double, const QString &)> store,
                               std::function<QString()> shown, double low, double high,
                               const QString &rangeMessage) {
    m_binders.push_back({edit, [edit, shown] { edit->setText(shown()); },
                         [edit, store, low, high, rangeMessage](std::function<void()> &commit) {
                             double v = 0;
                             const QString text = edit->text();
                             FieldCheck c = ReadReal(text, low, high, v, rangeMessage);
                             // v and text are copied into the commit, since both locals are gone
                             // by the time FromWidgets runs it. On a refusal commit stays empty
                             // and is not called.
                             if (c.ok) commit = [store, v, text] { store(v, text); };
                             return c;
                         }});
}

void FieldBinders::Real(QLineEdit *edit, double &field, double low, double high,
                        const QString &rangeMessage) {
    AddTextReal(
        edit, [&field](double v, const QString &) { field = v; }, [&field] { return ShownReal(field); }, low,
        high, rangeMessage);
}

void FieldBinders::Float(QLineEdit *edit, float &field, double low, double high,
                         const QString &rangeMessage) {
    // The limits are passed on as doubles and only the stored value is narrowed. The text uses the
    // default of six significant digits, so 0.1f shows as 0.1 and not as 0.100000001490116.
    AddTextReal(
        edit, [&field](double v, const QString &) { field = static_cast<float>(v); },
        [&field] { return QString::number(field); }, low, high, rangeMessage);
}

void FieldBinders::RealText(QLineEdit *edit, QString &text, double &value, double low, double high,
                            const QString &rangeMessage) {
    AddTextReal(
        edit,
        [&text, &value](double v, const QString &typed) {
            value = v;
            text = typed;
        },
        // The text is shown as it was kept, not as the value reads.
        [&text] { return text; }, low, high, rangeMessage);
}

void FieldBinders::Integer(QLineEdit *edit, int &field, int low, int high, const QString &rangeMessage) {
    m_binders.push_back({edit, [edit, &field] { edit->setText(QString::number(field)); },
                         [edit, &field, low, high, rangeMessage](std::function<void()> &commit) {
                             long long v = 0;
                             FieldCheck c = ReadInteger(edit->text(), low, high, v, rangeMessage);
                             if (c.ok) commit = [&field, v] { field = static_cast<int>(v); };
                             return c;
                         }});
}

void FieldBinders::Layer(QLineEdit *edit, int &field) { Integer(edit, field, 0, 255); }

void FieldBinders::Name(QLineEdit *edit, QString &field, int maxLength) {
    m_binders.push_back({edit,
                         [edit, &field, maxLength] {
                             edit->setMaxLength(maxLength);
                             edit->setText(field);
                         },
                         [edit, &field, maxLength](std::function<void()> &commit) {
                             const QString name = edit->text().trimmed();
                             // The edit gets its own limit only in load, so this check still
                             // counts when FromWidgets runs without a ToWidgets before it.
                             if (name.size() > maxLength)
                                 return FieldCheck::Bad(
                                     QStringLiteral("Enter no more than %1 characters.").arg(maxLength));
                             commit = [&field, name] { field = name; };
                             return FieldCheck::Good();
                         }});
}

void FieldBinders::Expression(QLineEdit *edit, QString &field) {
    m_binders.push_back({edit, [edit, &field] { edit->setText(field); },
                         [edit, &field](std::function<void()> &commit) {
                             const QString text = edit->text();
                             commit = [&field, text] { field = text; };
                             return FieldCheck::Good();
                         }});
}

void FieldBinders::Unit(QComboBox *box, int &field) {
    m_binders.push_back({box, [box, &field] { box->setCurrentIndex(field); },
                         [box, &field](std::function<void()> &commit) {
                             const int index = box->currentIndex();
                             // currentIndex is -1 while no entry is chosen.
                             if (index < 0)
                                 return FieldCheck::Bad(QStringLiteral("Please choose the units."));
                             commit = [&field, index] { field = index; };
                             return FieldCheck::Good();
                         }});
}

void FieldBinders::Check(QAbstractButton *button, bool &field) {
    m_binders.push_back({button, [button, &field] { button->setChecked(field); },
                         [button, &field](std::function<void()> &commit) {
                             const bool on = button->isChecked();
                             commit = [&field, on] { field = on; };
                             return FieldCheck::Good();
                         }});
}

// The field holds a position in the vector, so reordering the buttons changes what a stored number
// means. An empty vector is accepted: its binder has no widget and reads back -1.
void FieldBinders::Choice(std::vector<QAbstractButton *> buttons, int &field) {
    QWidget *first = buttons.empty() ? nullptr : buttons.front();
    m_binders.push_back({first,
                         [buttons, &field] {
                             // Exclusive buttons cannot all be cleared while
                             // they are exclusive.
                             for (QAbstractButton *b : buttons)
                                 b->setAutoExclusive(false);
                             // With three buttons, field 1 checks the second and clears the
                             // others; field -1, or one past the end, clears all three.
                             for (std::size_t i = 0; i < buttons.size(); ++i)
                                 buttons[i]->setChecked(static_cast<int>(i) == field);
                             for (QAbstractButton *b : buttons)
                                 b->setAutoExclusive(true);
                         },
                         [buttons, &field](std::function<void()> &commit) {
                             int index = -1;
                             for (std::size_t i = 0; i < buttons.size(); ++i)
                                 if (buttons[i]->isChecked()) index = static_cast<int>(i);
                             commit = [&field, index] { field = index; };
                             return FieldCheck::Good();
                         }});
}

void FieldBinders::ToWidgets() const {
    for (const Binder &b : m_binders)
        b.load();
}

bool FieldBinders::FromWidgets(QWidget *owner, bool quiet) {
    std::vector<std::function<void()>> commits;
    for (const Binder &b : m_binders) {
        std::function<void()> commit;
        // Reading stops at the first refusal, and the commits gathered so far are dropped with the
        // vector without having run.
        const FieldCheck c = b.read(commit);
        if (!c.ok) {
            // Kept even when quiet, so a caller that shows no box can still get the reason from
            // Refusal.
            m_refusal = c.message;
            if (!quiet) platform::MessageBox(c.message, {}, platform::MB_ICONWARNING, owner);
            if (b.widget) b.widget->setFocus();
            return false;
        }
        commits.push_back(std::move(commit));
    }
    // Commits run in binding order, so where two binders share a field, the later one decides its
    // value.
    for (auto &commit : commits)
        commit();
    m_refusal.clear();
    return true;
}
