#include "SharedImpulseResponses.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
// One per table and rate. Its own lock lets the first instance at a rate decode while instances at
// other rates go on; the others at the same rate wait for that decode rather than repeat it.
struct Entry
{
    std::mutex decoding;
    std::weak_ptr<const ImpulseResponseBank> bank;
};

using Key = std::pair<const ImpulseResponseBank::ResourceTable*, double>;

struct Registry
{
    std::mutex lock;
    std::map<Key, std::shared_ptr<Entry>> entries;

    std::shared_ptr<Entry> entryFor(const Key& key)
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Entries whose bank has gone are dropped here rather than by the banks' owners, so a bank
        // can be freed on any thread without taking this lock. An entry only this map holds has no
        // decode running, so its bank pointer can be read here.
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->first != key && it->second.use_count() == 1 && it->second->bank.expired())
                it = entries.erase(it);
            else
                ++it;
        }
        auto& entry = entries[key];
        if (entry == nullptr)
            entry = std::make_shared<Entry>();
        return entry;
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
} // namespace

namespace SharedImpulseResponses
{
std::shared_ptr<const ImpulseResponseBank> acquire(const ImpulseResponseBank::ResourceTable& resources,
                                                   double sampleRate)
{
    const auto entry = registry().entryFor({&resources, sampleRate});
    const std::lock_guard<std::mutex> decoding(entry->decoding);
    if (auto existing = entry->bank.lock())
        return existing;
    auto bank = std::make_shared<ImpulseResponseBank>();
    bank->loadImpulseResponseBank(resources, sampleRate);
    entry->bank = bank;
    return bank;
}

int liveBanks()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    int live = 0;
    for (const auto& [key, entry] : r.entries)
    {
        const std::lock_guard<std::mutex> decoding(entry->decoding);
        if (!entry->bank.expired())
            ++live;
    }
    return live;
}
} // namespace SharedImpulseResponses
