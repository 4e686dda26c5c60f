/*
 * Limits log lines with token budgets, one for each key and one shared by the whole pacer. A
 * request tops up the shared budget, frees table places, then gathers and tops up the budgets of
 * its keys; a line is taken from each only when all have one left. Budgets are brought up to date
 * when looked at, from the time the caller passes in, so no timer runs. One mutex covers the
 * table, the budgets and the left-out count.
 */
#include "server/LogPacer.h"

#include <algorithm>
#include <vector>

LogPacer::LogPacer(Rate perKey, Rate overall) : _perKey(perKey), _overall(overall) {}

void LogPacer::Refill(Budget& budget, const Rate& rate, Duration now) {
    // A full budget moves its time along to now, so that idle time is not saved up beyond the
    // burst.
    if (budget.lines >= rate.burst || rate.refill <= Duration::zero()) {
        budget.lines = rate.burst;
        budget.refilled = now;
        return;
    }
    if (now <= budget.refilled) {
        return;
    }
    const int64_t periods = (now - budget.refilled) / rate.refill;
    if (periods >= int64_t{rate.burst} - budget.lines) {
        budget.lines = rate.burst;
        budget.refilled = now;
        return;
    }
    // Only whole periods are booked, and the rest counts towards the next line: with a 6 s refill
    // and a burst of 10, 4 lines after 15 s become 6, and 3 s stay over.
    budget.lines += static_cast<uint32_t>(periods);
    budget.refilled += rate.refill * periods;
}

void LogPacer::MakeRoom(size_t wanted, Duration now) {
    if (_keys.size() + wanted <= kMaxKeys) {
        return;
    }
    for (auto it = _keys.begin(); it != _keys.end();) {
        Refill(it->second, _perKey, now);
        it = it->second.lines >= _perKey.burst ? _keys.erase(it) : std::next(it);
    }
    while (!_keys.empty() && _keys.size() + wanted > kMaxKeys) {
        // Every key is still paced: the one refilled longest ago goes. The overall budget still
        // holds whoever gets a fresh one this way.
        _keys.erase(std::min_element(_keys.begin(), _keys.end(), [](const auto& a, const auto& b) {
            return a.second.refilled < b.second.refilled;
        }));
    }
}

LogPacer::Budget& LogPacer::BudgetFor(const std::string& key, Duration now) {
    auto [entry, added] = _keys.try_emplace(key);
    if (added) {
        entry->second.lines = _perKey.burst;
        entry->second.refilled = now;
    }
    return entry->second;
}

bool LogPacer::MayLog(std::initializer_list<std::string> keys, Duration now, uint64_t& leftOut) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_started) {
        _all.lines = _overall.burst;
        _all.refilled = now;
        _started = true;
    }
    Refill(_all, _overall, now);
    // Must come before the loop below: it may erase entries, while adding keys to the map leaves
    // the collected pointers valid.
    MakeRoom(keys.size(), now);
    bool room = _all.lines > 0;
    std::vector<Budget*> budgets;
    budgets.reserve(keys.size());
    for (const std::string& key : keys) {
        Budget& budget = BudgetFor(key, now);
        Refill(budget, _perKey, now);
        room = room && budget.lines > 0;
        budgets.push_back(&budget);
    }
    // Nothing has been taken yet, so a refused line costs no key its budget, and `leftOut` stays
    // untouched.
    if (!room) {
        ++_leftOut;
        _lastLeftOut = now;
        return false;
    }
    --_all.lines;
    for (Budget* budget : budgets) {
        --budget->lines;
    }
    leftOut = _leftOut;
    _leftOut = 0;
    return true;
}

void LogPacer::LeftOut(Duration now) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_leftOut;
    _lastLeftOut = now;
}

uint64_t LogPacer::TakeLeftOutWhenQuiet(Duration now, Duration quiet) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_leftOut == 0 || now - _lastLeftOut < quiet) {
        return 0;
    }
    const uint64_t leftOut = _leftOut;
    _leftOut = 0;
    return leftOut;
}

size_t LogPacer::GetKeyCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _keys.size();
}
