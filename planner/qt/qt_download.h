// Downloading an address into a file over http(s), with Qt Network.
//
// The transfer blocks the user's input but not the window's painting: it runs
// in a local event loop that leaves out mouse and key events.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace brevik::qt {

// Results other than 0; a positive result is Qt's QNetworkReply::NetworkError,
// or the HTTP status of a reply that was neither an error nor a success.
enum DownloadResult : int32_t {
    kDownloadOk = 0,
    kDownloadBadAddress = -1,     // not an http or https address
    kDownloadCannotWrite = -2,    // the file could not be written
    kDownloadTimedOut = -3,       // nothing arrived for too long, or the whole took too long
};

struct DownloadLimits {
    std::chrono::milliseconds idle{std::chrono::seconds(30)};    // no byte for this long ends it
    std::chrono::milliseconds total{std::chrono::minutes(10)};   // the whole transfer
};

// Downloads the address into the file. The body goes into a temporary file
// beside it, which takes the file's name only when the whole body has arrived:
// 0 means the file is there and complete; on any other result the file is as
// it was before.
int32_t DownloadToFile(const std::string& url, const std::string& path);
int32_t DownloadToFile(const std::string& url, const std::string& path, const DownloadLimits& limits);

}  // namespace brevik::qt
