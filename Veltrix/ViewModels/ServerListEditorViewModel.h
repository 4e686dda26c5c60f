#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Veltrix.Shared/AvailableServerModel.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"
#include "Veltrix/ViewModels/ObservableObject.h"

// The Remote Devices editor: the engine's stored server list, edited whole and handed back whole.
// Passwords are kept and stored only as their digest; a stored one is never shown.
class ServerListEditorViewModel : public ObservableObject {
    Q_OBJECT
    Q_PROPERTY(QStringList AvailableServers READ AvailableServers NOTIFY AvailableServersChanged)
    Q_PROPERTY(int SelectedServerIndex READ SelectedServerIndex WRITE SetSelectedServerIndex NOTIFY
                   SelectedServerIndexChanged)
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName NOTIFY DisplayNameChanged)
    Q_PROPERTY(QString IpAddress READ IpAddress WRITE SetIpAddress NOTIFY IpAddressChanged)
    Q_PROPERTY(QString HostName READ HostName WRITE SetHostName NOTIFY HostNameChanged)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName NOTIFY UserNameChanged)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword NOTIFY PasswordChanged)
    Q_PROPERTY(int Port READ Port WRITE SetPort NOTIFY PortChanged)
    Q_PROPERTY(bool TolvanN READ TolvanN WRITE SetTolvanN NOTIFY TolvanNChanged)
    Q_PROPERTY(QString IPHostname READ IPHostname NOTIFY IPHostnameChanged)
    Q_PROPERTY(bool ServerSelected READ ServerSelected NOTIFY ServerSelectedChanged)
    Q_PROPERTY(bool CanTestServer READ CanTestServer NOTIFY CanTestServerChanged)
    Q_PROPERTY(bool Modified READ Modified NOTIFY ModifiedChanged)
    // A connection test is running; the dialog says so.
    Q_PROPERTY(bool TestingServer READ TestingServer NOTIFY TestingServerChanged)
    // What is wrong with the text in the port and address boxes, shown beside them; empty when the
    // text is usable. Refused text never reaches the entry, and nothing is saved while either is set.
    Q_PROPERTY(QString PortError READ PortError NOTIFY PortErrorChanged)
    Q_PROPERTY(QString AddressError READ AddressError NOTIFY AddressErrorChanged)

public:
    static constexpr int kMinimumPort = 1;
    static constexpr int kMaximumPort = 65535;
    static constexpr int kNewServerPort = 50000;
    static constexpr int kConnectTimeoutMs = 5000;

    explicit ServerListEditorViewModel(veltrix::ICoreRadioBackend& backend, QObject* parent = nullptr);

    // The window the editor's questions and notices are modal to (a QWindow).
    void SetMessageOwner(void* window) { messageOwner_ = window; }

    const std::vector<AvailableServerModel>& Servers() const { return servers_; }
    QStringList AvailableServers() const;
    int SelectedServerIndex() const { return selected_; }
    void SetSelectedServerIndex(int value);
    QString DisplayName() const { return displayName_; }
    void SetDisplayName(const QString& value);
    QString IpAddress() const { return ipAddress_; }
    void SetIpAddress(const QString& value);
    QString HostName() const { return hostName_; }
    void SetHostName(const QString& value);
    QString UserName() const { return userName_; }
    void SetUserName(const QString& value);
    QString Password() const { return password_; }
    void SetPassword(const QString& value);
    int Port() const { return port_; }
    void SetPort(int value);
    bool TolvanN() const { return tolvanN_; }
    void SetTolvanN(bool value);
    QString IPHostname() const;
    bool ServerSelected() const { return serverSelected_; }
    bool CanTestServer() const { return canTestServer_; }
    bool Modified() const { return modified_; }
    bool TestingServer() const { return testing_; }
    QString PortError() const { return portError_; }
    QString AddressError() const { return addressError_; }
    bool HasFieldErrors() const { return !portError_.isEmpty() || !addressError_.isEmpty(); }

    // The port as typed: 1 to 65535 in decimal digits, else nullopt.
    static std::optional<int> ParsePortText(const QString& text);
    // A host name (letters, digits and hyphens in dot-separated labels), an IPv4 address in dotted
    // decimal or an IPv6 address.
    static bool IsValidAddressText(const QString& text);

    void LoadConfigFile();
    // False when the engine refused the list; nothing is cleared then.
    bool SaveConfigFile();
    bool CheckForEmptyEntries() const;
    void UpdateServerList();
    void UpdateCanTestServer();

    // The address box's text: a valid IPv4 address goes in as the address, any other valid text as
    // the host name; invalid text only sets AddressError.
    Q_INVOKABLE void IPHostnameTextChanged(const QString& text);
    // The port box while typing: a valid port goes in; other text only sets PortError.
    Q_INVOKABLE void PortTextChanged(const QString& text);
    // The port box lost the focus: checked as while typing (nothing is changed behind the user).
    Q_INVOKABLE void PortLostFocus(const QString& text);
    Q_INVOKABLE void AddServer();
    Q_INVOKABLE void DeleteServer();
    // "Save Changes": refuses incomplete entries with a notice, else stores the list.
    Q_INVOKABLE void SaveButton();
    // "Close": asks first when there are unsaved changes; CloseApproved ends the dialog.
    Q_INVOKABLE void CloseClick();
    // "Test Connection": a TCP connect to the selected entry, at most 5 s, then a notice.
    Q_INVOKABLE void TestServer();

    static int ClampPort(int value);

signals:
    void AvailableServersChanged();
    void SelectedServerIndexChanged();
    void DisplayNameChanged();
    void IpAddressChanged();
    void HostNameChanged();
    void UserNameChanged();
    void PasswordChanged();
    void PortChanged();
    void TolvanNChanged();
    void IPHostnameChanged();
    void ServerSelectedChanged();
    void CanTestServerChanged();
    void ModifiedChanged();
    void TestingServerChanged();
    void PortErrorChanged();
    void AddressErrorChanged();
    void CloseApproved();
    // The engine holds the list as saved: the device lists that show its servers are out of date.
    void ServerListSaved();
    // The connection test finished (after its notice was shown).
    void ServerTested(bool available);

private:
    AvailableServerModel* Selected();
    void SetModified(bool value);
    void SetServerSelected(bool value);
    void SetCanTestServer(bool value);
    void SetTesting(bool value);
    void SetPortError(const QString& value);
    void SetAddressError(const QString& value);

    veltrix::ICoreRadioBackend& backend_;
    void* messageOwner_ = nullptr;
    std::vector<AvailableServerModel> servers_;
    int selected_ = 0;
    QString displayName_;
    QString ipAddress_;
    QString hostName_;
    QString userName_;
    QString password_;
    int port_ = 0;
    bool tolvanN_ = false;
    bool serverSelected_ = false;
    bool canTestServer_ = false;
    bool modified_ = false;
    bool testing_ = false;
    QString portError_;
    QString addressError_;
};
