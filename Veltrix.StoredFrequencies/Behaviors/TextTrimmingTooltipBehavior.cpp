/*
 * Keeps a tooltip in step with a text element by listening to the element's own change signals.
 * Turning it on rebuilds the connections and computes the tooltip once; after that each signal
 * leads to UpdateTooltip, which reads the element's state afresh. Properties are found by name at
 * run time, so the code needs no Qt Quick text class.
 */
#include "Veltrix.StoredFrequencies/Behaviors/TextTrimmingTooltipBehavior.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>

namespace {

// The value of a text element's "elide" that cuts nothing (Text.ElideNone).
constexpr int ElideNone = 3;

bool IsTextElement(const QObject* host) {
    return host && host->metaObject()->indexOfProperty("truncated") >= 0 &&
           host->metaObject()->indexOfProperty("text") >= 0;
}

}  // namespace

// The host is also the QObject parent, so deleting the host deletes this object too.
TextTrimmingTooltipBehavior::TextTrimmingTooltipBehavior(QObject* host) : QObject(host), host_(host) {}

TextTrimmingTooltipBehavior* TextTrimmingTooltipBehavior::qmlAttachedProperties(QObject* host) {
    return new TextTrimmingTooltipBehavior(host);
}

void TextTrimmingTooltipBehavior::SetAttach(bool value) {
    if (attach_ == value) {
        return;
    }
    attach_ = value;
    // Runs before the signal, so a handler of attachChanged already sees the new tooltip.
    OnAttachChanged();
    emit attachChanged();
}

void TextTrimmingTooltipBehavior::OnAttachChanged() {
    Disconnect();
    if (!attach_ || !IsTextElement(host_)) {
        return;
    }
    // Whatever can change what is cut: the text, the eliding, the laid-out size and the element's
    // own verdict.
    const QMetaObject* meta = host_->metaObject();
    // The lookup goes by signature text, so UpdateTooltip has to stay a slot of this exact name
    // without parameters, or nothing gets connected.
    const QMetaMethod update = metaObject()->method(metaObject()->indexOfMethod("UpdateTooltip()"));
    for (const char* name : {"text", "truncated", "elide", "width", "height"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).hasNotifySignal()) {
            connections_.push_back(connect(host_, meta->property(index).notifySignal(), this, update));
        }
    }
    UpdateTooltip();
}

void TextTrimmingTooltipBehavior::Disconnect() {
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
}

void TextTrimmingTooltipBehavior::UpdateTooltip() {
    if (!host_) {
        return;
    }
    QString tip;
    // An element without an elide property reads as 0 here, not 3, so truncated alone decides.
    if (host_->property("elide").toInt() != ElideNone && host_->property("truncated").toBool()) {
        tip = host_->property("text").toString();
    }
    if (tip != toolTip_) {
        toolTip_ = tip;
        emit toolTipChanged();
    }
}
