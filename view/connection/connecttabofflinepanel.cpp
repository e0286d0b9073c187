/*
 * Lets the user choose how many virtual displays to create, then creates them as devices in the
 * display device manager. SetModelType has to fill the combo before there is a number to pick.
 * TakeSnapshot copies the picked number into an atomic, and CreateDisplays reads that atomic
 * instead of the combo, so it can run off the user-interface thread. A snapshot must therefore
 * come before each connect.
 */
#include "view/connection/connecttabofflinepanel.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "app/textsubstitution.h"
#include "model/displaydevicemanager.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr size_t kMaxDisplayNameCharacters = 63;

// The byte length of the first count characters of a UTF-8 text.
size_t Utf8Prefix(const std::string& text, size_t count)
{
    // Each pass takes one lead byte and then its continuation bytes (binary 10xxxxxx), so the cut
    // never splits a character. With "é1" (3 bytes) and a count of 1 the result is 2.
    size_t i = 0;
    for (size_t characters = 0; i < text.size() && characters < count; ++characters) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return i;
}

}  // namespace

std::string MakeOfflineDisplayName(const std::string& format, int number)
{
    std::string name = SubstituteText(format, {number});
    name.resize(Utf8Prefix(name, kMaxDisplayNameCharacters));
    return name;
}

CConnectTabOfflinePanel::CConnectTabOfflinePanel(CDialogBase* owner)
    : CConnectTabPanelBase(kTemplateId, owner, 0), m_label(new QLabel(this)), m_number(new QComboBox(this))
{
    RegisterDialogTemplate(DialogTemplate{.id = kTemplateId, .cx = 248, .cy = 158});
    SetControlId(m_label, kLabelId);
    SetControlId(m_number, kNumberComboId);
    m_number->setMaxVisibleItems(12);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_number);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
}

bool CConnectTabOfflinePanel::OnInitDialog()
{
    CConnectTabPanelBase::OnInitDialog();
    ApplyScaler();
    SetItemTextByKey(kLabelId, "ConnectionSetting.TabOffline.DisplayNumber");
    return true;
}

void CConnectTabOfflinePanel::SetModelType(int /*modelType*/)
{
    // Read before clear(), which would reset the index. A remembered index of 59 (display number
    // 60) in a list cut to 25 entries becomes 24, the entry "25".
    const int remembered = m_number->currentIndex();
    const int current = ModelType.load();
    const int count = current >= 1 && current <= 3 ? 25 : 100;
    m_number->clear();
    for (int i = 1; i <= count; ++i) {
        m_number->addItem(QString::number(i));
    }
    int index = remembered;
    if (remembered < 0) {
        index = 3;
    } else if (remembered >= count) {
        index = count - 1;
    }
    m_number->setCurrentIndex(index);
}

void CConnectTabOfflinePanel::TakeSnapshot()
{
    bool ok = false;
    const int count = m_number->currentText().toInt(&ok, 10);
    // Text that is not a number, such as that of an empty combo, counts as 0, and CreateDisplays
    // then creates nothing and returns 0.
    m_snapshotCount.store(ok ? count : 0);
}

int CConnectTabOfflinePanel::CreateDisplays(int modelType)
{
    SetMessageText(std::string());
    std::string format;
    LoadStringByKey("ConnectionSetting.OfflineDisplayNameFormat", format);
    const int count = m_snapshotCount.load();
    CDisplayDeviceManager& manager = GetDisplayDeviceManager();
    int created = 0;
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<CDisplayDevice> device = manager.CreateDevice(modelType);
        if (!device) {
            // A failed creation uses up its number: if device 2 of 3 fails, the others keep IDs 1
            // and 3.
            continue;
        }
        device->SetDisplayName(MakeOfflineDisplayName(format, i));
        if (i >= 1 && i <= 100) {
            device->SetDisplayId(i);
        }
        ModelType.store(modelType);
        device->SetVirtualDefaults();
        // Ownership moves to the manager here, so the name, ID and defaults are set beforehand.
        manager.AppendDevice(std::move(device));
        ++created;
    }
    // Nothing created is no connect: the dialog stays open.
    return created > 0 ? 1 : 0;
}

void CConnectTabOfflinePanel::showEvent(QShowEvent* event)
{
    CConnectTabPanelBase::showEvent(event);
    EnableOwnerOk(true);
}
