#include "dialogs/variable_dlg.h"

#include "dialogs/units_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <platform/message_box.h>

CVariableDlg::CVariableDlg(CVzfDoc &doc, kx_OBJ variable, bool creating, VariableFields &fields, QWidget *parent)
    : QDialog(parent), m_doc(doc), m_variable(variable), m_fields(fields) {
    setWindowTitle(QStringLiteral("%1 Variable %2")
                       .arg(creating ? QStringLiteral("Creating") : QStringLiteral("Editing"), fields.name));
    setWindowModality(Qt::ApplicationModal);
    m_items = VariableSources(variable, &m_names);
    m_name = new QLineEdit(fields.name);
    m_name->setMaxLength(16);
    m_locked = new QCheckBox(QStringLiteral("Locked"));
    m_locked->setChecked(fields.locked);
    m_userData = new QLineEdit(fields.userData);
    m_userData->setMaxLength(40);
    m_layer = new QSpinBox;
    m_layer->setRange(0, 255);
    m_layer->setValue(fields.layer);
    m_value = MakeCombo(fields.value);
    m_low = MakeCombo(fields.low);
    m_high = MakeCombo(fields.high);
    m_units = new QLineEdit(fields.units);
    auto *other = new QPushButton(QStringLiteral("Other..."));
    other->setAutoDefault(false);
    connect(other, &QPushButton::clicked, this, [this] {
        CAdvDimsDlg dims(this);
        std::array<int, 4> p{0, 0, 0, 0};
        CAdvDimsDlg::ParseUnits(m_units->text(), p);
        dims.SetPowers(p);
        if (dims.exec() == QDialog::Accepted) m_units->setText(CAdvDimsDlg::UnitsText(dims.Powers()));
    });
    auto *form = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_locked);
    form->addRow(QStringLiteral("Name"), nameRow);
    form->addRow(QStringLiteral("User Data"), m_userData);
    form->addRow(QStringLiteral("Layer"), m_layer);
    form->addRow(QStringLiteral("Value"), m_value);
    auto *limits = new QGroupBox(QStringLiteral("Limits"));
    auto *limitForm = new QFormLayout(limits);
    limitForm->addRow(QStringLiteral("Low"), m_low);
    limitForm->addRow(QStringLiteral("High"), m_high);
    auto *dimsBox = new QGroupBox(QStringLiteral("Dimensions"));
    auto *dimsRow = new QHBoxLayout(dimsBox);
    dimsRow->addWidget(m_units, 1);
    dimsRow->addWidget(other);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(limits);
    all->addWidget(dimsBox);
    all->addWidget(buttons);
    connect(m_locked, &QCheckBox::toggled, this, [=](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_userData, m_layer, m_value, limits, dimsBox})
            w->setEnabled(!on);
    });
    emit m_locked->toggled(m_locked->isChecked());
}

QComboBox *CVariableDlg::MakeCombo(const QString &text) {
    auto *box = new QComboBox;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < m_items.size(); ++i) box->addItem(m_items[i], m_names[i]);
    box->setCurrentIndex(-1);
    box->setEditText(text);
    // A chosen item puts its object's name, not the item text, in the edit.
    connect(box, qOverload<int>(&QComboBox::activated), box, [box](int index) {
        if (index >= 0) box->setEditText(box->itemData(index).toString());
    });
    return box;
}

void CVariableDlg::ReadBack() {
    m_fields.name = m_name->text().trimmed();
    m_fields.locked = m_locked->isChecked();
    m_fields.userData = m_userData->text();
    m_fields.layer = m_layer->value();
    m_fields.value = m_value->currentText().trimmed();
    m_fields.low = m_low->currentText().trimmed();
    m_fields.high = m_high->currentText().trimmed();
    m_fields.units = m_units->text().trimmed();
}

void CVariableDlg::accept() {
    ReadBack();
    const QString refusal = CheckVariableFields(m_variable, m_fields);
    if (!refusal.isEmpty()) {
        platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        m_value->setFocus();
        return;
    }
    QDialog::accept();
}
