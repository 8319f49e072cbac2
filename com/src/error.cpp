#include <com/com.h>
#include <com/server.h>

#include <atomic>

namespace com {
namespace {

thread_local std::string t_lastError;

// Set when this copy of the layer lives in a server library that a host has loaded: descriptions go to the host.
std::atomic<BrevikComErrorSink> g_hostSink{nullptr};

void StoreHere(const char* text, size_t size) { t_lastError.assign(text, size); }

}  // namespace

std::string LastErrorDescription() { return t_lastError; }

void SetErrorDescription(std::string description) {
    if (BrevikComErrorSink sink = g_hostSink.load(std::memory_order_acquire))
        sink(description.data(), description.size());
    else
        t_lastError = std::move(description);
}

namespace detail {
// The setter that this copy hands to the libraries it loads.
BrevikComErrorSink HostErrorSink() {
    BrevikComErrorSink sink = g_hostSink.load(std::memory_order_acquire);
    return sink ? sink : &StoreHere;
}
}  // namespace detail

}  // namespace com

extern "C" void BrevikComAttachHost(BrevikComErrorSink sink) {
    // A library never forwards to itself (that would loop); null detaches.
    if (sink == &com::StoreHere) return;
    com::g_hostSink.store(sink, std::memory_order_release);
}
