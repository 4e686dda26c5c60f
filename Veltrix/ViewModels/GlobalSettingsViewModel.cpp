/*
 * Keeps a copy of the dialog's settings and passes changes on to the provider. The constructor
 * reads each value once; after that the getters answer from the copy, so a change made in the
 * provider by other code does not show here. Each setter drops an equal value, then updates the
 * copy, the provider and the listeners, in that order. A picked folder ends in the same setter as
 * any other change of it.
 */
#include "Veltrix/ViewModels/GlobalSettingsViewModel.h"

#include "Veltrix.Shared/IARU.h"

GlobalSettingsViewModel::GlobalSettingsViewModel(IGlobalSettingsProvider& provider, QObject* parent)
    : ObservableObject(parent),
      provider_(provider),
      deviceDiscoveryEnabled_(provider.DeviceDiscoveryEnabled()),
      showSidebarDeviceControls_(provider.ShowSidebarDeviceControls()),
      iaruRegionIndex_(static_cast<int>(IARU::ToUint(provider.IARURegion()))),
      rdsStandardIndex_(provider.RdsStandardIsRbds() ? 1 : 0),
      recordingsFolder_(QString::fromStdString(provider.RecordingFolder().value_or(std::string()))) {}

void GlobalSettingsViewModel::SetDeviceDiscoveryEnabled(bool value) {
    if (value == deviceDiscoveryEnabled_) {
        return;
    }
    deviceDiscoveryEnabled_ = value;
    provider_.SetDeviceDiscoveryEnabled(value);
    RaisePropertyChanged("DeviceDiscoveryEnabled");
}

void GlobalSettingsViewModel::SetShowSidebarDeviceControls(bool value) {
    if (value == showSidebarDeviceControls_) {
        return;
    }
    showSidebarDeviceControls_ = value;
    provider_.SetShowSidebarDeviceControls(value);
    RaisePropertyChanged("ShowSidebarDeviceControls");
}

void GlobalSettingsViewModel::SetIARURegionIndex(int value) {
    if (value == iaruRegionIndex_) {
        return;
    }
    iaruRegionIndex_ = value;
    // A negative index, such as -1 for no selection, is sent as region 0; a bare cast would turn
    // it into 4294967295. The copy still holds -1.
    provider_.SetIARURegion(IARU::ToRegion(value < 0 ? 0u : static_cast<uint32_t>(value)));
    RaisePropertyChanged("IARURegionIndex");
}

void GlobalSettingsViewModel::SetRdsStandardIndex(int value) {
    if (value == rdsStandardIndex_) {
        return;
    }
    rdsStandardIndex_ = value;
    // Index 1 alone means RBDS; 0 and -1 both store false.
    provider_.SetRdsStandardIsRbds(value == 1);
    RaisePropertyChanged("RdsStandardIndex");
}

void GlobalSettingsViewModel::SetRecordingsFolder(const QString& value) {
    if (value == recordingsFolder_) {
        return;
    }
    recordingsFolder_ = value;
    provider_.SetRecordingFolder(value.toStdString());
    RaisePropertyChanged("RecordingsFolder");
}

QStringList GlobalSettingsViewModel::AvailableIARURegions() const {
    QStringList names;
    for (const auto& name : IARU::AllRegions()) {
        names.append(QString::fromStdString(name));
    }
    return names;
}

void GlobalSettingsViewModel::ResetLayout() {
    auto& request = provider_.OnRequestRequestDockLayout();
    if (request.HasSubscribers()) {
        request.Raise();
    }
}

bool GlobalSettingsViewModel::IsUncPath(const QString& text) {
    // The untrimmed text must begin with two backslashes (four in the literal), so a leading space
    // gives false.
    return !text.trimmed().isEmpty() && text.startsWith(QStringLiteral("\\\\"));
}

void GlobalSettingsViewModel::FolderPicked(const QUrl& folder) {
    if (folder.isEmpty()) {
        return;
    }
    // The address as the picker wrote it: a share's backslashes undone from their %5C.
    const QString text = QUrl::fromPercentEncoding(folder.toEncoded());
    SetRecordingsFolder(IsUncPath(text) ? text : folder.toLocalFile());
}
