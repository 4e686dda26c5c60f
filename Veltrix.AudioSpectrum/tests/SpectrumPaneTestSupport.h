#pragma once

// What the signal spectrum panes' tests share: the host with stand-in sources in its router, the
// pane's view in a window of its own, and a real device path over a recording backend whose log
// shows what reaches the engine.

#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>
#include <string>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"

namespace spectrum_pane_test {

using controllers_test::StubRadioDeviceController;

// The host with the main receiver and one virtual receiver of it as display sources.
struct Sources {
    module_pane_host::Host host;
    StubRadioDeviceController vrx{DeviceIdentifier::Primary, VrxIdentifier::Zero};

    Sources() {
        host.router.RegisterSource(PrimarySourceName, &host.primary);
        host.router.RegisterSource(vrx.DisplayName(), &vrx);
    }
    ~Sources() {
        host.router.UnregisterSource(vrx.DisplayName());
        host.router.UnregisterSource(PrimarySourceName);
    }
};

// A started device path of the real controller over a scripted front end, registered in the
// host's router as the main source.
struct RealPath {
    module_pane_host::Host host;
    device_test::ScriptedBackend backend;
    std::unique_ptr<RadioDeviceController> controller;

    RealPath() {
        veltrix::ICoreRadioBackend::Device device;
        device.type = "Tolvan";
        device.deviceType = veltrix::ICoreRadioBackend::DeviceType::IqDevice;
        device.displayName = "Tolvan RSP";
        device.id = "tolvan-1";
        backend.devices = {device};
        controller =
            std::make_unique<RadioDeviceController>(backend, nullptr, &host.router, nullptr, nullptr);
        controller->RefreshDeviceList();
        if (!QTest::qWaitFor([this] { return controller->RefreshDevicesComplete(); }, 20000)) {
            throw std::runtime_error("the device list did not come");
        }
        controller->Start(0);
        backend.ClearCalls();
    }
};

// The width the pane's spectrum control takes, as a layout would give it.
inline void SetControlWidth(pane_view_window::PaneViewWindow& window, double width) {
    QQuickItem& spectrum = window.Required("Spectrum");
    QQmlProperty::write(&spectrum, QStringLiteral("anchors.fill"), QVariant::fromValue<QQuickItem*>(nullptr));
    spectrum.setWidth(width);
}

}  // namespace spectrum_pane_test
