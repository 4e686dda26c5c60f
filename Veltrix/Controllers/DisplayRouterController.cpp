/*
 * Stands between the display panels and the registered radio controllers, so that the panels see
 * one source at a time. Each registered controller sits in a slot together with its property
 * subscription, while the selected one is also held in a separate snapshot. Property reads, writes
 * and notch calls go to the controller in that snapshot; rows, RDS updates and property changes
 * come back through it and are dropped when their sender is not the selected one. The property
 * accessors at the end are produced by macros from a shared list.
 */
#include "Veltrix/Controllers/DisplayRouterController.h"

#include <stdexcept>
#include <utility>

// The subscribed handlers capture this router, so they must be gone before it is. Unsubscribing
// goes through the stored pointers, so controllers still registered must outlive the router.
DisplayRouterController::~DisplayRouterController() {
    for (auto& client : clients_) {
        if (client) {
            client->controller->PropertyChanged().Unsubscribe(client->token);
        }
    }
}

// The returned copy keeps the snapshot alive after the lock is released, even when another thread
// swaps in a new one. It does not keep the controller behind the snapshot's pointer alive.
std::shared_ptr<const DisplayRouterController::Selection> DisplayRouterController::LoadSelection() const {
    std::lock_guard lock(selectionGuard_);
    return selection_;
}

// The object behind the pointer is never modified, only replaced, so a reader gets a source and
// name that belong together. A null argument clears the selection.
void DisplayRouterController::StoreSelection(std::shared_ptr<const Selection> next) {
    std::shared_ptr<const Selection> previous;
    {
        std::lock_guard lock(selectionGuard_);
        previous = std::exchange(selection_, std::move(next));
    }
    // The previous selection is let go outside the lock.
}

IRadioDeviceController* DisplayRouterController::Source() const {
    const auto selection = LoadSelection();
    return selection ? selection->source : nullptr;
}

// Freed slots are skipped. The result points into clients_, so it holds only until a registration
// makes the vector grow.
std::optional<DisplayRouterController::Client>* DisplayRouterController::FindClient(
    const std::string& displayName) {
    for (auto& client : clients_) {
        if (client && client->name == displayName) {
            return &client;
        }
    }
    return nullptr;
}

// The id is zeroed first, so a caller with no source selected gets false and 0 rather than a stale
// id.
bool DisplayRouterController::InsertNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) {
    notchId = 0;
    auto* source = Source();
    return source && source->InsertReceiverNotch(offset, bandwidth, notchId);
}

bool DisplayRouterController::RemoveNotch(uint32_t notchId) {
    auto* source = Source();
    return source && source->RemoveReceiverNotch(notchId);
}

void DisplayRouterController::SetNotchOffset(uint32_t notchId, int64_t offset) {
    if (auto* source = Source()) {
        source->SetReceiverNotchOffset(notchId, offset);
    }
}

void DisplayRouterController::SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) {
    if (auto* source = Source()) {
        source->SetReceiverNotchBandwidth(notchId, bandwidth);
    }
}

void DisplayRouterController::RegisterSource(const std::string& displayName,
                                             IRadioDeviceController* controller) {
    if (!controller) {
        throw std::invalid_argument("A display source needs a controller");
    }
    // Names are the lookup key for selecting and unregistering, so they must be unique. Both
    // checks come before the subscription, so a refused call leaves nothing behind.
    if (FindClient(displayName)) {
        throw std::invalid_argument("A display source named \"" + displayName + "\" is already registered");
    }
    Client client{displayName, controller, 0};
    // The token is stored in the slot because it is needed later to unsubscribe this one handler.
    client.token = controller->PropertyChanged().Subscribe(
        [this](IRadioDeviceController* sender, const std::string& name) {
            OnSourcePropertyChanged(sender, name);
        });
    // With A, B and C in slots 0, 1 and 2, removing B and then A leaves freeSlots_ as {1, 0}; the
    // next source takes slot 0 and the one after it slot 1.
    if (!freeSlots_.empty()) {
        clients_[freeSlots_.back()] = std::move(client);
        freeSlots_.pop_back();
    } else {
        clients_.push_back(std::move(client));
    }
    // The selection is empty only while no source is registered, so the loop finds the source just
    // added. There is no earlier source whose display settings could be copied.
    if (!LoadSelection()) {
        for (const auto& c : clients_) {
            if (c) {
                StoreSelection(std::make_shared<const Selection>(Selection{c->controller, c->name}));
                break;
            }
        }
    }
}

void DisplayRouterController::UnregisterSource(const std::string& displayName) {
    auto* client = FindClient(displayName);
    if (!client) {
        return;
    }
    (*client)->controller->PropertyChanged().Unsubscribe((*client)->token);
    // The slot is emptied, not erased, so the other sources keep their indices. The token was in
    // it, which is why the unsubscription comes first.
    client->reset();
    // The slot's index is its distance from the start of the vector's contiguous storage.
    freeSlots_.push_back(static_cast<size_t>(client - clients_.data()));

    const auto selection = LoadSelection();
    // Removing a source that is not selected leaves the selection alone and raises no event.
    if (!selection || selection->name != displayName) {
        return;
    }
    std::shared_ptr<const Selection> next;
    // The replacement is the occupied slot with the highest index: of A, B and C in order,
    // removing a selected C selects B, and removing a selected A selects C.
    for (auto it = clients_.rbegin(); it != clients_.rend(); ++it) {
        if (*it) {
            next = std::make_shared<const Selection>(Selection{(*it)->controller, (*it)->name});
            break;
        }
    }
    // With no source left the selection is cleared too: the removed controller is about to be
    // destroyed and the panels must not read it.
    StoreSelection(std::move(next));
    // Raised after the swap, so a handler that asks for the selected name gets the new one, or
    // none.
    selectedSourceChanged_.Raise();
}

// Compares controller pointers, not names. Without a selection the answer is false, even for a
// null controller.
bool DisplayRouterController::IsActiveSource(const IRadioDeviceController* controller) const {
    const auto selection = LoadSelection();
    return selection && selection->source == controller;
}

void DisplayRouterController::CopyDisplaySettings(const IRadioDeviceController& from,
                                                  IRadioDeviceController& to) {
    // The order matters to the engine: widths before the FFT geometry, levels after it.
    to.SetAuxDisplayWidth(from.AuxDisplayWidth());
    to.SetAudioDisplayWidth(from.AudioDisplayWidth());
    to.SetMpxDisplayWidth(from.MpxDisplayWidth());
    // From here, settings with a comparison are written only when they differ, so an unchanged
    // window, size or rate causes no setter call; those without one are written every time.
    if (from.AuxDisplayFftWindow() != to.AuxDisplayFftWindow()) {
        to.SetAuxDisplayFftWindow(from.AuxDisplayFftWindow());
    }
    if (from.AuxDisplayFftSize() != to.AuxDisplayFftSize()) {
        to.SetAuxDisplayFftSize(from.AuxDisplayFftSize());
    }
    if (from.AuxDisplayFftRate() != to.AuxDisplayFftRate()) {
        to.SetAuxDisplayFftRate(from.AuxDisplayFftRate());
    }
    if (from.AuxDisplayTopLevel() != to.AuxDisplayTopLevel()) {
        to.SetAuxDisplayTopLevel(from.AuxDisplayTopLevel());
    }
    if (from.AuxDisplayBottomLevel() != to.AuxDisplayBottomLevel()) {
        to.SetAuxDisplayBottomLevel(from.AuxDisplayBottomLevel());
    }
    to.SetAuxDisplaySpectrumAveraging(from.AuxDisplaySpectrumAveraging());
    to.SetAuxDisplayWaterfallAveraging(from.AuxDisplayWaterfallAveraging());
    to.SetAuxDisplayWaterfallGain(from.AuxDisplayWaterfallGain());
    to.SetAuxDisplayWaterfallContrast(from.AuxDisplayWaterfallContrast());
    if (from.AuxDisplayPrefilterEnable() != to.AuxDisplayPrefilterEnable()) {
        to.SetAuxDisplayPrefilterEnable(from.AuxDisplayPrefilterEnable());
    }
    if (from.AuxDisplayViewZoom() != to.AuxDisplayViewZoom()) {
        to.SetAuxDisplayViewZoom(from.AuxDisplayViewZoom());
    }
}

// An unknown name leaves the selection as it was, yet the changed event is still raised.
void DisplayRouterController::SelectSource(const std::string& displayName) {
    if (auto* client = FindClient(displayName)) {
        IRadioDeviceController* next = (*client)->controller;
        if (auto* previous = Source()) {
            // Copying comes before the swap, so rows of the new source are passed on only once it
            // has taken over the previous display settings.
            CopyDisplaySettings(*previous, *next);
        }
        StoreSelection(std::make_shared<const Selection>(Selection{next, displayName}));
    }
    selectedSourceChanged_.Raise();
}

// Like the other row calls below, this checks the sender against the current snapshot and hands
// the span on without copying it.
void DisplayRouterController::AuxSpectrumBinsReady(const IRadioDeviceController* sender,
                                                   std::span<const uint8_t> bins) {
    if (IsActiveSource(sender)) {
        onAuxFftAvailable_.Raise(bins);
    }
}

void DisplayRouterController::AudioSpectrumBinsReady(const IRadioDeviceController* sender,
                                                     std::span<const uint8_t> bins) {
    if (IsActiveSource(sender)) {
        onAudioFftAvailable_.Raise(bins);
    }
}

void DisplayRouterController::MpxSpectrumBinsReady(const IRadioDeviceController* sender,
                                                   std::span<const uint8_t> bins) {
    if (IsActiveSource(sender)) {
        onMpxFftAvailable_.Raise(bins);
    }
}

void DisplayRouterController::RdsConstellationPointsReady(const IRadioDeviceController* sender,
                                                          std::span<const float> points) {
    if (IsActiveSource(sender)) {
        onRdsConstellationAvailable_.Raise(points);
    }
}

void DisplayRouterController::RdsUpdateReady(const IRadioDeviceController* sender,
                                             veltrix::RdsUpdateType updateType, uint16_t piCode,
                                             const std::string& ps, const std::string& radioText,
                                             const std::string& pty, bool isAText) {
    if (IsActiveSource(sender)) {
        onRdsUpdateAvailable_.Raise(updateType, piCode, ps, radioText, pty, isAText);
    }
}

// Names come in slot order, which can differ from the order of registration once a freed slot has
// been reused.
std::vector<std::string> DisplayRouterController::AvailableSources() const {
    std::vector<std::string> names;
    for (const auto& client : clients_) {
        if (client) {
            names.push_back(client->name);
        }
    }
    return names;
}

std::optional<std::string> DisplayRouterController::SelectedSourceName() const {
    const auto selection = LoadSelection();
    if (!selection) {
        return std::nullopt;
    }
    return selection->name;
}

// Handlers receive the router as sender, not the controller, so panels can stay subscribed while
// the source changes.
void DisplayRouterController::OnSourcePropertyChanged(IRadioDeviceController* sender,
                                                      const std::string& propertyName) {
    if (!IsActiveSource(sender)) {
        return;
    }
    propertyChanged_.Raise(this, propertyName);
    if (propertyName == "DemodSampleRate") {
        demodSampleRateChanged_.Raise();
    }
}

// Source() is read once per call, so the null check and the read use the same controller. Default
// is what panels see while nothing is selected.
#define VELTRIX_ROUTER_GETTER(Type, Name, Default)  \
    Type DisplayRouterController::Name() const {    \
        const auto* source = Source();              \
        return source ? source->Name() : (Default); \
    }
// Produces a getter and no setter.
#define VELTRIX_ROUTER_PROPERTY_Read(Type, Name, Default) VELTRIX_ROUTER_GETTER(Type, Name, Default)
// A value equal to the current one never reaches the source's setter. The comparison must come
// before the move, which may empty the value.
#define VELTRIX_ROUTER_PROPERTY_Differing(Type, Name, Default) \
    VELTRIX_ROUTER_GETTER(Type, Name, Default)                 \
    void DisplayRouterController::Set##Name(Type value) {      \
        auto* source = Source();                               \
        if (source && source->Name() != value) {               \
            source->Set##Name(std::move(value));               \
        }                                                      \
    }
// Writes even an equal value through to the source.
#define VELTRIX_ROUTER_PROPERTY_Always(Type, Name, Default) \
    VELTRIX_ROUTER_GETTER(Type, Name, Default)              \
    void DisplayRouterController::Set##Name(Type value) {   \
        if (auto* source = Source()) {                      \
            source->Set##Name(std::move(value));            \
        }                                                   \
    }
// Rows per second: 0 would stop the display and the engine offers no more than 60.
#define VELTRIX_ROUTER_PROPERTY_Rate(Type, Name, Default) \
    VELTRIX_ROUTER_GETTER(Type, Name, Default)            \
    void DisplayRouterController::Set##Name(Type value) { \
        auto* source = Source();                          \
        if (value == 0 || value > 60 || !source) {        \
            return;                                       \
        }                                                 \
        if (source->Name() != value) {                    \
            source->Set##Name(value);                     \
        }                                                 \
    }
// Write is pasted onto the macro name to choose the setter's form: Rate leads to
// VELTRIX_ROUTER_PROPERTY_Rate, so each Write word in the list needs a macro with that ending.
#define VELTRIX_ROUTER_PROPERTY(Type, Name, Write, Default) \
    VELTRIX_ROUTER_PROPERTY_##Write(Type, Name, Default)

// The class declaration expands the same list, so an entry added there gains both its declaration
// and its definition.
DISPLAY_ROUTER_SOURCE_PROPERTIES(VELTRIX_ROUTER_PROPERTY)
