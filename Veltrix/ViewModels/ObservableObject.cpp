/*
 * Turns a property name into signals. Announce looks the name up in a map cached per class, fires
 * the matching NOTIFY signal if there is one, and then emits the generic propertyChanged. The
 * public raise methods all end there and differ in whether the name is checked first.
 */
#include "Veltrix/ViewModels/ObservableObject.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Property name -> NOTIFY signal index, built once per class from its meta-object.
const QHash<QByteArray, int>& NotifyMap(const QMetaObject* meta) {
    static QMutex mutex;
    static QHash<const QMetaObject*, QHash<QByteArray, int>> maps;
    // The cache is shared by the view models of all classes, so looking up and filling it happen
    // under one lock.
    QMutexLocker lock(&mutex);
    auto it = maps.find(meta);
    if (it == maps.end()) {
        QHash<QByteArray, int> map;
        // Counting from 0 takes in the inherited properties too. Those without a NOTIFY signal get
        // no entry, so raising them reaches only the generic signal.
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal()) {
                map.insert(QByteArray(property.name()), property.notifySignalIndex());
            }
        }
        it = maps.insert(meta, map);  // QHash::insert copies whatever it is given
    }
    return *it;
}

}  // namespace

bool ObservableObject::IsPropertyOf(const QMetaObject& meta, const char* name) {
    if (!name || !*name) {
        return false;
    }
    if (meta.indexOfProperty(name) >= 0) {
        return true;
    }
    const QByteArray wanted(name);
    for (int i = 0; i < meta.classInfoCount(); ++i) {
        const QMetaClassInfo info = meta.classInfo(i);
        // Whole names are compared: with "Alpha Beta" listed, "Beta" is found and "Bet" is not.
        if (qstrcmp(info.name(), "PlainProperties") == 0 &&
            QByteArray(info.value()).split(' ').contains(wanted)) {
            return true;
        }
    }
    return false;
}

void ObservableObject::RaisePropertyChanged(const char* name) {
    if (!name) {
        return;
    }
#ifdef VELTRIX_CHECKED_PROPERTY_NAMES
    // An empty name passes the check and is still announced through the generic signal.
    if (*name && !IsPropertyOf(*metaObject(), name)) {
        qFatal("%s raised the change of \"%s\", which is no property of the class", metaObject()->className(),
               name);
    }
#endif
    Announce(name);
}

void ObservableObject::RaisePropertyChanged(const std::string& name) {
    Announce(name.c_str());
}

void ObservableObject::Announce(const char* name) {
    const auto& map = NotifyMap(metaObject());
    // Wraps the caller's text without copying it, which suffices because the key is needed just
    // for this lookup.
    const auto it = map.constFind(QByteArray::fromRawData(name, static_cast<qsizetype>(qstrlen(name))));
    if (it != map.constEnd()) {
        // The direct call runs the signal at once, so it precedes propertyChanged.
        metaObject()->method(*it).invoke(this, Qt::DirectConnection);
    }
    emit propertyChanged(QString::fromUtf8(name));
}

void ObservableObject::RaisePropertyNames(const char* names) {
    if (!names) {
        return;
    }
    const QByteArray all(names);
    for (const QByteArray& name : all.split(' ')) {
        if (!name.isEmpty()) {
            RaisePropertyChanged(name.constData());
        }
    }
}
