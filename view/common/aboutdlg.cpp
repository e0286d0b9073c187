/*
 * Builds the About box in two stages. The constructor creates the labels and the OK button, gives
 * them their control ids and lays them out; OnInitDialog later fills in the texts just before the
 * first showing. The ids have to be set first, because the texts set by key find their control by
 * id.
 */
#include "view/common/aboutdlg.h"

#include "view/common/uitext.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#ifndef QUILVANE_VERSION
#error "QUILVANE_VERSION must name the build's version"
#endif

QString ProductVersion()
{
    // QStringLiteral takes only a string literal, so the macro has to expand to quoted text.
    return QStringLiteral(QUILVANE_VERSION);
}

QString LegalNotice()
{
    return QStringLiteral("Copyright (C) 2026 Ostervane");
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : CDialogBase(IDD_ABOUTBOX, parent),
      m_product(new QLabel(QStringLiteral("Quilvane"), this)),
      m_legal(new QLabel(this)),
      m_information(new QLabel(this))
{
    SetControlId(m_product, kProductLineId);
    SetControlId(m_legal, kLegalNoticeId);
    SetControlId(m_information, kInformationId);
    m_information->setWordWrap(true);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* ok = new QPushButton(this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_product, 0, 1);
    layout->addWidget(m_legal, 1, 1);
    layout->addWidget(m_information, 2, 1);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
}

bool CAboutDlg::OnInitDialog()
{
    // The base call comes first because it captures the DPI that ApplyScaler uses.
    CDialogBase::OnInitDialog();
    ApplyScaler();
    setWindowTitle(UiTextByKey("Version.Title"));
    SetItemTextByKey(IDOK, "Word.OK");
    const QString version = ProductVersion();
    const QString notice = LegalNotice();
    // With either text empty, the title and the OK button are already set, but the three labels
    // keep what the constructor gave them.
    if (version.isEmpty() || notice.isEmpty()) {
        return false;
    }
    productLine = UiTextByKey("Word.ApplicationName") + QLatin1Char(' ') + version;
    legalNoticeLine = notice;
    m_information->setText(UiTextByKey("Version.Information"));
    m_product->setText(productLine);
    m_legal->setText(legalNoticeLine);
    return true;
}
