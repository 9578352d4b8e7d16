#include "dialogs/units_dlg.h"

#include <kxkernel/formula.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

CAdvDimsDlg::CAdvDimsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Advanced Dimensions"));
    auto *grid = new QGridLayout;
    const char *labels[4] = {"Length", "Mass", "Time", "Electric current"};
    const char *prefixes[4] = {"L^", "M^", "T^", "I^"};
    for (int i = 0; i < 4; ++i) {
        m_edits[i] = new QSpinBox;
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

std::array<int, 4> CAdvDimsDlg::Powers() const {
    return {m_edits[0]->value(), m_edits[1]->value(), m_edits[2]->value(), m_edits[3]->value()};
}

void CAdvDimsDlg::SetPowers(const std::array<int, 4> &powers) {
    for (int i = 0; i < 4; ++i) m_edits[i]->setValue(powers[i]);
}

QString CAdvDimsDlg::UnitsText(const std::array<int, 4> &powers) {
    s_UnitDimensions dims{};
    for (int i = 0; i < 4; ++i) dims.power[i] = int8_t(std::clamp(powers[i], -128, 127));
    char buf[64] = {0};
    kx_FormatUnitDimensions(dims, buf, sizeof buf);
    return QString::fromLatin1(buf).trimmed();
}

bool CAdvDimsDlg::ParseUnits(const QString &text, std::array<int, 4> &powers) {
    std::array<int, 4> p{0, 0, 0, 0};
    static const QRegularExpression kPart(QStringLiteral("^([LMTI])(?:\\^(-?\\d+))?$"));
    for (const QString &part : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto m = kPart.match(part);
        if (!m.hasMatch()) return false;
        const int index = QStringLiteral("LMTI").indexOf(m.captured(1));
        bool ok = true;
        const int e = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(&ok);
        if (!ok || e < -128 || e > 127) return false;
        p[index] += e;
    }
    powers = p;
    return true;
}
