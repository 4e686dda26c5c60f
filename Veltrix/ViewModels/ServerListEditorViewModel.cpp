/*
 * Edits a list of servers in memory and writes it back to the backend as a whole. Selecting an
 * entry copies it into the box fields; each setter then updates the field and the selected entry
 * together, raises the change and marks the list as modified. Text typed for the address and the
 * port is checked first, and refused text sets an error that blocks both testing and saving while
 * the entry keeps its last accepted value. SaveConfigFile turns the entries into backend records,
 * with a typed password replaced by its digest. Closing and testing finish asynchronously and
 * report through signals.
 */
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"

#include <QDebug>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "Veltrix/Shell/CryptoSha256.h"
#include "Veltrix/Shell/MessageBox.h"

namespace {

QString ToQt(const settings_json::Text& text) {
    return text ? QString::fromStdString(*text) : QString();
}

// An absent text and an empty one become the same here, so the checks for missing fields need not
// tell them apart.
std::string ToStd(const settings_json::Text& text) {
    return text.value_or(std::string());
}

bool IsIpAddressText(const QString& text) {
    // Anchored and limited to 0...255: a host name such as "host10.1.2.3x" holds an address-like
    // run, and stored as an address it could never be reached.
    static const QRegularExpression pattern(
        QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-"
                       "9]|[1-9]?[0-9])$"));
    return pattern.match(text).hasMatch();
}

// These texts also serve as the error state: HasFieldErrors tests whether an error text is set, so
// they must not be empty.
const QString kPortError = QStringLiteral("Enter a port from 1 to 65535 (digits only)");
const QString kAddressError = QStringLiteral("Enter a host name or an IP address");

void ShowNotice(void* owner, const char* title, const char* text, MessageBoxButtons buttons,
                MessageBoxIcon icon) {
    // The notices' answers are not used; without a window to show them in there is nothing to do.
    MessageBox::Show(owner, QString::fromUtf8(title), QString::fromUtf8(text), buttons, icon);
}

}  // namespace

ServerListEditorViewModel::ServerListEditorViewModel(veltrix::ICoreRadioBackend& backend, QObject* parent)
    : ObservableObject(parent), backend_(backend) {
    LoadConfigFile();
}

QStringList ServerListEditorViewModel::AvailableServers() const {
    QStringList names;
    for (const auto& server : servers_) {
        names.append(ToQt(server.DisplayNameList()));
    }
    return names;
}

// Gives nullptr when nothing is selected, which includes index 0 on an empty list. The pointer
// leads into servers_, so it must not be kept across adding, deleting or reloading entries.
AvailableServerModel* ServerListEditorViewModel::Selected() {
    if (selected_ < 0 || static_cast<size_t>(selected_) >= servers_.size()) {
        return nullptr;
    }
    return &servers_[static_cast<size_t>(selected_)];
}

void ServerListEditorViewModel::LoadConfigFile() {
    // Read before the old list is cleared, so an exception from the backend leaves the present
    // entries in place.
    const auto stored = backend_.GetConfigServerList();
    servers_.clear();
    for (const auto& server : stored) {
        servers_.push_back(AvailableServerModel::FromStored(server.displayName, server.ipAddress,
                                                            server.hostName, server.port, server.userName,
                                                            server.password, server.tolvanN));
    }
    RaisePropertyChanged("AvailableServers");
    // The selected index is kept across a reload. If the new list is too short for it, Selected()
    // gives nullptr and the editor shows no selection.
    UpdateServerList();
    SetModified(false);
}

void ServerListEditorViewModel::UpdateServerList() {
    // The boxes are refilled from the entry, which only ever holds accepted text.
    SetPortError(QString());
    SetAddressError(QString());
    if (const auto* entry = Selected()) {
        // The fields are assigned directly rather than through the setters, because merely showing
        // an entry must neither mark the list as modified nor write back to the entry.
        displayName_ = ToQt(entry->DisplayName());
        ipAddress_ = ToQt(entry->IpAddress());
        hostName_ = ToQt(entry->HostName());
        port_ = entry->Port();
        userName_ = ToQt(entry->UserName());
        password_ = ToQt(entry->Password());
        tolvanN_ = entry->TolvanN();
        RaisePropertyNames("DisplayName HostName IpAddress Port IPHostname UserName Password TolvanN");
        SetServerSelected(true);
        // Comes after the errors are cleared and the fields filled, since the answer is worked out
        // from both.
        UpdateCanTestServer();
    } else {
        SetServerSelected(false);
        SetCanTestServer(false);
    }
}

void ServerListEditorViewModel::SetSelectedServerIndex(int value) {
    // -1 is accepted and means no selection. Any other value outside the list is ignored, leaving
    // the former selection.
    if (value < -1 || (value >= 0 && static_cast<size_t>(value) >= servers_.size())) {
        return;
    }
    // An equal index is not skipped: after the first of several entries is deleted, index 0 stands
    // for a different server and the boxes must be refilled.
    selected_ = value;
    RaisePropertyChanged("SelectedServerIndex");
    UpdateServerList();
}

QString ServerListEditorViewModel::IPHostname() const {
    if (servers_.empty() || selected_ < 0 || static_cast<size_t>(selected_) >= servers_.size()) {
        return {};
    }
    const auto& entry = servers_[static_cast<size_t>(selected_)];
    const QString ip = ToQt(entry.IpAddress());
    // The address is shown if it is a dotted IPv4 one, otherwise the host name. IPv6 text appears
    // through the second case, because IPHostnameTextChanged stores it as the host name.
    return IsIpAddressText(ip) ? ip : ToQt(entry.HostName());
}

void ServerListEditorViewModel::SetDisplayName(const QString& value) {
    if (value == displayName_) {
        return;
    }
    displayName_ = value;
    if (auto* entry = Selected()) {
        entry->SetDisplayName(value.toStdString());
        // Only the name shown in the list gets the placeholder. The display name itself stays
        // empty, so CheckForEmptyEntries still finds the entry incomplete.
        entry->SetDisplayNameList(value.isEmpty() ? std::string("Unnamed Server") : value.toStdString());
    }
    RaisePropertyChanged("DisplayName");
    SetModified(true);
    RaisePropertyChanged("AvailableServers");
}

void ServerListEditorViewModel::SetIpAddress(const QString& value) {
    // Setting the value already held does nothing, so a binding that writes back what it was given
    // does not mark the list as modified. The other field setters begin the same way.
    if (value == ipAddress_) {
        return;
    }
    ipAddress_ = value;
    if (auto* entry = Selected()) {
        entry->SetIpAddress(value.toStdString());
    }
    // IPHostname is derived from the entry, so it is raised with the address, and after the entry
    // has been updated.
    RaisePropertyNames("IpAddress IPHostname");
    SetModified(true);
    UpdateCanTestServer();
}

void ServerListEditorViewModel::SetHostName(const QString& value) {
    if (value == hostName_) {
        return;
    }
    hostName_ = value;
    if (auto* entry = Selected()) {
        entry->SetHostName(value.toStdString());
    }
    RaisePropertyNames("HostName IPHostname");
    SetModified(true);
    UpdateCanTestServer();
}

void ServerListEditorViewModel::SetUserName(const QString& value) {
    if (value == userName_) {
        return;
    }
    userName_ = value;
    if (auto* entry = Selected()) {
        entry->SetUserName(value.toStdString());
    }
    RaisePropertyChanged("UserName");
    SetModified(true);
    UpdateCanTestServer();
}

void ServerListEditorViewModel::SetPassword(const QString& value) {
    if (value == password_) {
        return;
    }
    password_ = value;
    if (auto* entry = Selected()) {
        entry->SetPassword(value.toStdString());
        // Tells SaveConfigFile that the entry now holds typed text that must be digested. Without
        // the mark the digest stored before would be sent back and the new password lost.
        entry->SetPasswordModified(true);
    }
    RaisePropertyChanged("Password");
    SetModified(true);
    UpdateCanTestServer();
}

// Does not check the range itself: PortTextChanged passes on parsed ports only,
// UpdateCanTestServer allows no test outside the range, and SaveConfigFile clamps.
void ServerListEditorViewModel::SetPort(int value) {
    if (value == port_) {
        return;
    }
    port_ = value;
    if (auto* entry = Selected()) {
        entry->SetPort(value);
    }
    RaisePropertyChanged("Port");
    SetModified(true);
    UpdateCanTestServer();
}

void ServerListEditorViewModel::SetTolvanN(bool value) {
    if (value == tolvanN_) {
        return;
    }
    tolvanN_ = value;
    if (auto* entry = Selected()) {
        entry->SetTolvanN(value);
    }
    RaisePropertyChanged("TolvanN");
    SetModified(true);
}

std::optional<int> ServerListEditorViewModel::ParsePortText(const QString& text) {
    // At most five digits keeps toInt far from overflow and leaves the upper limit to the range
    // check: "65536" matches here and is refused below. "00080" gives 80, while "+80" and " 80" do
    // not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch()) {
        return std::nullopt;
    }
    const int value = text.toInt();
    return value >= kMinimumPort && value <= kMaximumPort ? std::optional<int>(value) : std::nullopt;
}

bool ServerListEditorViewModel::IsValidAddressText(const QString& text) {
    if (text.isEmpty() || text.size() > 253) {
        return false;
    }
    if (IsIpAddressText(text)) {
        return true;
    }
    // A host name cannot contain a colon, so such text is either IPv6 or refused: "::1" passes,
    // "host:80" does not.
    if (text.contains(QLatin1Char(':'))) {
        QHostAddress address;
        return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Dotted labels of letters, digits and inner hyphens; a trailing dot names the root.
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-"
                       "z0-9])?)*\\.?$"));
    return hostName.match(text).hasMatch();
}

void ServerListEditorViewModel::IPHostnameTextChanged(const QString& text) {
    if (text.isEmpty()) {
        SetAddressError(QString());
        return;
    }
    if (!IsValidAddressText(text)) {
        SetAddressError(kAddressError);
        UpdateCanTestServer();
        return;
    }
    SetAddressError(QString());
    // Both fields are written so that just one of them holds text. TestServer prefers the host
    // name, so an old one left beside a new IPv4 address would be tested in its place.
    if (IsIpAddressText(text)) {
        SetIpAddress(text);
        SetHostName(QString(""));
    } else {
        SetIpAddress(QString(""));
        SetHostName(text);
    }
    UpdateCanTestServer();
}

void ServerListEditorViewModel::PortTextChanged(const QString& text) {
    if (const auto value = ParsePortText(text)) {
        SetPortError(QString());
        SetPort(*value);
    } else {
        SetPortError(kPortError);
    }
    // Needed even after SetPort, which returns early for an unchanged port. With 50000 in the
    // entry, typing "50000x" sets the error; going back to "50000" clears it, and this call is
    // what allows testing again.
    UpdateCanTestServer();
}

int ServerListEditorViewModel::ClampPort(int value) {
    // For example, 0 becomes 1 and 70000 becomes 65535.
    return std::clamp(value, kMinimumPort, kMaximumPort);
}

void ServerListEditorViewModel::PortLostFocus(const QString& text) {
    PortTextChanged(text);
}

void ServerListEditorViewModel::UpdateCanTestServer() {
    if (servers_.empty()) {
        SetCanTestServer(false);
        return;
    }
    // Judged by the box fields, not by the entry. Either an address or a host name is enough; the
    // user name and password play no part.
    SetCanTestServer(!HasFieldErrors() && port_ >= kMinimumPort && port_ <= kMaximumPort &&
                     !(ipAddress_.isEmpty() && hostName_.isEmpty()));
}

void ServerListEditorViewModel::AddServer() {
    AvailableServerModel entry;
    entry.SetDisplayName(std::string());
    entry.SetDisplayNameList(std::string("Unnamed Server"));
    entry.SetIpAddress(std::string());
    entry.SetHostName(std::string());
    entry.SetPort(kNewServerPort);
    entry.SetTolvanN(false);
    servers_.push_back(std::move(entry));
    // The longer list is announced before the index that points at its new last entry, so a view
    // has that row when the selection arrives.
    RaisePropertyChanged("AvailableServers");
    SetSelectedServerIndex(static_cast<int>(servers_.size()) - 1);
    // Neither selecting nor refilling the boxes marks the list as modified, so adding an entry has
    // to do it here.
    SetModified(true);
}

void ServerListEditorViewModel::DeleteServer() {
    if (servers_.empty() || !Selected()) {
        return;
    }
    const int index = selected_;
    servers_.erase(servers_.begin() + index);
    RaisePropertyChanged("AvailableServers");
    if (servers_.empty()) {
        SetSelectedServerIndex(-1);
    } else {
        // The selection moves to the entry before the deleted one: with three entries, deleting
        // index 2 selects 1. Deleting index 0 selects 0 again, which is now the entry that
        // followed.
        SetSelectedServerIndex(std::max(0, index - 1));
    }
    SetModified(true);
}

bool ServerListEditorViewModel::CheckForEmptyEntries() const {
    // An entry needs a display name and at least one of address and host name. The user name,
    // password and port are not looked at.
    return std::any_of(servers_.begin(), servers_.end(), [](const AvailableServerModel& entry) {
        return ToStd(entry.DisplayName()).empty() ||
               (ToStd(entry.IpAddress()).empty() && ToStd(entry.HostName()).empty());
    });
}

bool ServerListEditorViewModel::SaveConfigFile() {
    // While a box shows refused text, the entry still holds the older accepted value; saving now
    // would store something other than what is on screen.
    if (HasFieldErrors()) {
        return false;
    }
    std::vector<veltrix::ICoreRadioBackend::Server> list;
    for (auto& entry : servers_) {
        // Only accepted ports reach an entry; a stored 0 is no port and goes back as 1.
        if (entry.Port() < kMinimumPort || entry.Port() > kMaximumPort) {
            entry.SetPort(ClampPort(entry.Port()));
        }
        // The clamp above makes the port fit the narrower type; without it 65536 would wrap to 0.
        veltrix::ICoreRadioBackend::Server server;
        server.ipAddress = ToStd(entry.IpAddress());
        server.hostName = ToStd(entry.HostName());
        server.displayName = ToStd(entry.DisplayName());
        server.userName = ToStd(entry.UserName());
        server.port = static_cast<uint16_t>(entry.Port());
        server.tolvanN = entry.TolvanN();
        if (entry.PasswordModified()) {
            const auto typed = ToStd(entry.Password());
            // A cleared password is stored as empty text, not as the digest of empty text. The
            // mark and the typed text stay in the entry, so a second save digests the same text
            // again rather than a digest.
            server.password = typed.empty() ? std::string() : CryptoSha256::Sha256(typed);
        } else {
            server.password = ToStd(entry.HashedPassword());
        }
        list.push_back(std::move(server));
    }
    try {
        backend_.SetConfigServerList(list);
    } catch (const std::exception&) {
        // The failure's text may quote the list, digests included.
        qWarning() << "The server list could not be stored";
        // The modified mark stays set, so CloseClick still asks before the unsaved edits are
        // dropped.
        return false;
    }
    SetModified(false);
    emit ServerListSaved();
    return true;
}

void ServerListEditorViewModel::SaveButton() {
    // Checked before the entries, which can look complete because refused text never got into
    // them.
    if (HasFieldErrors()) {
        ShowNotice(messageOwner_, "Invalid Server Fields",
                   "A server field holds an invalid value. Correct the fields marked in red before "
                   "saving.",
                   MessageBoxButtons::Ok, MessageBoxIcon::Error);
        return;
    }
    if (CheckForEmptyEntries()) {
        ShowNotice(messageOwner_, "Empty Server Fields",
                   "At least one server field is empty. All server entries must be complete before "
                   "saving.",
                   MessageBoxButtons::Ok, MessageBoxIcon::Error);
        return;
    }
    SaveConfigFile();
}

void ServerListEditorViewModel::CloseClick() {
    if (!modified_) {
        emit CloseApproved();
        return;
    }
    // The answer comes later through the continuation, so this method returns with the dialog
    // still open. If the question fails, the empty handler takes the exception and no approval is
    // emitted, which leaves the editor open.
    MessageBox::Show(messageOwner_, QStringLiteral("Unsaved Changes"),
                     QStringLiteral("Are you sure you want to close the editor and lose any changes?"),
                     MessageBoxButtons::YesNo, MessageBoxIcon::Warning)
        .then(this,
              [this](MessageBoxResult result) {
                  if (result != MessageBoxResult::No) {
                      emit CloseApproved();
                  }
              })
        .onFailed(this, [] {});
}

void ServerListEditorViewModel::TestServer() {
    const auto* entry = Selected();
    // One test at a time: testing_ stays set until the running one finishes.
    if (!entry || testing_) {
        return;
    }
    const QString host =
        ToStd(entry->HostName()).empty() ? ToQt(entry->IpAddress()) : ToQt(entry->HostName());
    const int port = entry->Port();
    // Left before testing_ is set, because finish, which clears it, is not connected yet.
    if (port < 1 || port > kMaximumPort) {
        return;
    }
    SetTesting(true);
    // Asynchronous: the dialog keeps painting and shows that it tests while the connect runs.
    auto* socket = new QTcpSocket(this);
    // Owned by the socket, so deleting the socket removes the timer as well.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Each connection below holds its own copy of finish, so the flag is shared through a pointer.
    // The first outcome counts; a later timeout or error, including one caused by abort(), returns
    // at once.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, socket, done](bool available) {
        if (*done) {
            return;
        }
        *done = true;
        socket->abort();
        // finish can be running inside one of the socket's own signals, so the deletion waits for
        // the event loop.
        socket->deleteLater();
        SetTesting(false);
        if (available) {
            ShowNotice(messageOwner_, "Test Server Connection", "Connection to server is successful",
                       MessageBoxButtons::Ok, MessageBoxIcon::Information);
        } else {
            ShowNotice(messageOwner_, "Could Not Connect To Server",
                       "Check the details and that the server is available", MessageBoxButtons::Ok,
                       MessageBoxIcon::Warning);
        }
        emit ServerTested(available);
    };
    connect(socket, &QTcpSocket::connected, this, [finish] { finish(true); });
    connect(socket, &QTcpSocket::errorOccurred, this, [finish] { finish(false); });
    connect(timer, &QTimer::timeout, this, [finish] { finish(false); });
    // The timer starts before the connect, so the limit of 5000 ms also covers the name lookup.
    // The signals are connected earlier still, so that a failure reported at once is not missed.
    timer->start(kConnectTimeoutMs);
    socket->connectToHost(host, static_cast<quint16>(port));
}

void ServerListEditorViewModel::SetModified(bool value) {
    if (modified_ != value) {
        modified_ = value;
        RaisePropertyChanged("Modified");
    }
}

void ServerListEditorViewModel::SetServerSelected(bool value) {
    if (serverSelected_ != value) {
        serverSelected_ = value;
        RaisePropertyChanged("ServerSelected");
    }
}

// UpdateCanTestServer runs after nearly every edit; comparing first means the bindings hear of it
// only when the answer changes.
void ServerListEditorViewModel::SetCanTestServer(bool value) {
    if (canTestServer_ != value) {
        canTestServer_ = value;
        RaisePropertyChanged("CanTestServer");
    }
}

// Does not work out CanTestServer again, although that depends on the error, so callers follow up
// with UpdateCanTestServer once the fields are settled.
void ServerListEditorViewModel::SetPortError(const QString& value) {
    if (portError_ != value) {
        portError_ = value;
        RaisePropertyChanged("PortError");
    }
}

void ServerListEditorViewModel::SetAddressError(const QString& value) {
    if (addressError_ != value) {
        addressError_ = value;
        RaisePropertyChanged("AddressError");
    }
}

void ServerListEditorViewModel::SetTesting(bool value) {
    if (testing_ != value) {
        testing_ = value;
        RaisePropertyChanged("TestingServer");
    }
}
