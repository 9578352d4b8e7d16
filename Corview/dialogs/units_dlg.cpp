#include "dialogs/units_dlg.h"

#include "document/number_fields.h"

#include <kxkernel/formula.h>
#include <platform/message_box.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A power's spin box: any text may be typed, and a text that is not a power
// in range is kept as typed until OK checks it, not cut or put back.
class PowerSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        return state == QValidator::Invalid ? QValidator::Intermediate : state;
    }
    void focusOutEvent(QFocusEvent *event) override {
        if (Good()) {
            QSpinBox::focusOutEvent(event);
            return;
        }
        QCoreApplication::sendEvent(lineEdit(), event);
        QWidget::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        // Enter goes to the dialog, whose OK tells what is wrong.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !Good()) {
            event->ignore();
            return;
        }
        QSpinBox::keyPressEvent(event);
    }

private:
    bool Good() const {
        QString t = text();
        int pos = 0;
        return QSpinBox::validate(t, pos) == QValidator::Acceptable;
    }
};

} // namespace

CAdvDimsDlg::CAdvDimsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Advanced Dimensions"));
    auto *grid = new QGridLayout;
    const char *labels[4] = {"Length", "Mass", "Time", "Electric current"};
    const char *prefixes[4] = {"L^", "M^", "T^", "I^"};
    for (int i = 0; i < 4; ++i) {
        m_edits[i] = new PowerSpin;
        m_edits[i]->setRange(-128, 127); // the stored range of a power
        m_edits[i]->setPrefix(QString::fromLatin1(prefixes[i]));
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i])), 0, i);
        grid->addWidget(m_edits[i], 1, i);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addWidget(buttons);
}

void CAdvDimsDlg::accept() {
    // Checked in the order I, L, M, T; the first bad power is told with
    // the standard message and keeps the focus.
    for (const int i : {3, 0, 1, 2}) {
        QSpinBox *edit = m_edits[size_t(i)];
        long long v = 0;
        const FieldCheck check = ReadInteger(edit->cleanText(), edit->minimum(), edit->maximum(), v);
        if (!check.ok) {
            platform::MessageBox(check.message, {}, platform::MB_ICONWARNING, this);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return;
        }
        edit->setValue(int(v));
    }
    QDialog::accept();
}

std::array<int, 4> CAdvDimsDlg::Powers() const {
    return {m_edits[0]->value(), m_edits[1]->value(), m_edits[2]->value(), m_edits[3]->value()};
}

void CAdvDimsDlg::SetPowers(const std::array<int, 4> &powers) {
    for (int i = 0; i < 4; ++i) m_edits[i]->setValue(powers[i]);
}

QString CAdvDimsDlg::UnitsText(const std::array<int, 4> &powers) {
    // M, I, L, T, each power but 1 written after a caret: "MIT^-3".
    static const struct {
        char letter;
        int index;
    } kOrder[] = {{'M', 1}, {'I', 3}, {'L', 0}, {'T', 2}};
    QString text;
    for (const auto &o : kOrder) {
        const int e = powers[size_t(o.index)];
        if (e == 0) continue;
        text += QLatin1Char(o.letter);
        if (e != 1) text += QStringLiteral("^%1").arg(e);
    }
    return text;
}

QString CAdvDimsDlg::RecordText(const std::array<int, 4> &powers) {
    s_UnitDimensions dims{};
    for (int i = 0; i < 4; ++i) dims.power[i] = int8_t(std::clamp(powers[i], -128, 127));
    char buf[64] = {0};
    kx_FormatUnitDimensions(dims, buf, sizeof buf);
    return QString::fromLatin1(buf).trimmed();
}

bool CAdvDimsDlg::ParseUnits(const QString &text, std::array<int, 4> &powers) {
    // Letters with optional powers, run together ("MIT^-3") or apart
    // ("L^2 M T^-2").
    std::array<int, 4> p{0, 0, 0, 0};
    static const QRegularExpression kPart(QStringLiteral("\\G\\s*([LMTI])(?:\\^(-?\\d+))?\\s*"));
    const QString t = text.trimmed();
    qsizetype at = 0;
    while (at < t.size()) {
        const auto m = kPart.match(t, at);
        if (!m.hasMatch() || m.capturedLength() == 0) return false;
        const int index = QStringLiteral("LMTI").indexOf(m.captured(1));
        bool ok = true;
        const int e = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(&ok);
        if (!ok || e < -128 || e > 127) return false;
        p[size_t(index)] += e;
        at = m.capturedEnd();
    }
    powers = p;
    return true;
}
