/*
 * Offers the program-wide settings to the dialog as Qt properties backed by plain fields, with a
 * provider behind them that the object refers to but does not own. Reads come straight from the
 * fields; writes go through setters that also tell the provider. The two choices are held as list
 * indexes, so the view works with positions and the setters translate them.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "Veltrix/Models/IGlobalSettingsProvider.h"
#include "Veltrix/ViewModels/ObservableObject.h"

// The Preferences dialog: program-wide settings, each change written to the provider at once.
class GlobalSettingsViewModel : public ObservableObject {
    Q_OBJECT
    Q_PROPERTY(bool DeviceDiscoveryEnabled READ DeviceDiscoveryEnabled WRITE SetDeviceDiscoveryEnabled NOTIFY
                   DeviceDiscoveryEnabledChanged)
    Q_PROPERTY(bool ShowSidebarDeviceControls READ ShowSidebarDeviceControls WRITE
                   SetShowSidebarDeviceControls NOTIFY ShowSidebarDeviceControlsChanged)
    Q_PROPERTY(
        int IARURegionIndex READ IARURegionIndex WRITE SetIARURegionIndex NOTIFY IARURegionIndexChanged)
    Q_PROPERTY(
        int RdsStandardIndex READ RdsStandardIndex WRITE SetRdsStandardIndex NOTIFY RdsStandardIndexChanged)
    Q_PROPERTY(QString RecordingsFolder READ RecordingsFolder WRITE SetRecordingsFolder NOTIFY
                   RecordingsFolderChanged)
    Q_PROPERTY(QStringList AvailableIARURegions READ AvailableIARURegions CONSTANT)

public:
    // Reads the provider's values at once, so they must be loaded before this object is made.
    explicit GlobalSettingsViewModel(IGlobalSettingsProvider& provider, QObject* parent = nullptr);

    bool DeviceDiscoveryEnabled() const { return deviceDiscoveryEnabled_; }
    void SetDeviceDiscoveryEnabled(bool value);
    bool ShowSidebarDeviceControls() const { return showSidebarDeviceControls_; }
    void SetShowSidebarDeviceControls(bool value);
    int IARURegionIndex() const { return iaruRegionIndex_; }
    // Takes a position in the list from AvailableIARURegions; the number is also the region's
    // numeric value, so the order of that list matters.
    void SetIARURegionIndex(int value);
    int RdsStandardIndex() const { return rdsStandardIndex_; }
    void SetRdsStandardIndex(int value);
    QString RecordingsFolder() const { return recordingsFolder_; }
    void SetRecordingsFolder(const QString& value);
    QStringList AvailableIARURegions() const;

    // "Reset" of the layout: the main window's view model, when listening, closes the program.
    Q_INVOKABLE void ResetLayout();
    // The folder picker's answer; a cancelled picker does not call.
    Q_INVOKABLE void FolderPicked(const QUrl& folder);

    // Static, as it looks at the text alone and needs no provider.
    static bool IsUncPath(const QString& text);

signals:
    void DeviceDiscoveryEnabledChanged();
    void ShowSidebarDeviceControlsChanged();
    void IARURegionIndexChanged();
    void RdsStandardIndexChanged();
    void RecordingsFolderChanged();

private:
    // A reference, so the provider must outlive this object.
    IGlobalSettingsProvider& provider_;
    bool deviceDiscoveryEnabled_ = false;
    bool showSidebarDeviceControls_ = false;
    int iaruRegionIndex_ = 0;
    int rdsStandardIndex_ = 0;
    // Empty when the provider has no recording folder set.
    QString recordingsFolder_;
};
