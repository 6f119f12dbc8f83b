#pragma once

#include <string>

// Which endpoints events may be uploaded to: the project's analytics settings
// decide. Uploads need analytics enabled, and go only to the host of the test
// event address in test mode, else to the host of the default analytics
// events endpoint. Hosts compare without regard to case; port and path are free.

/// The host of a URL ("scheme://[user@]host[:port]/..."), lower case; empty when there is none.
std::string GetCloudUrlHost(const std::string& url);
/// Whether the project's settings allow posting to the endpoint; host receives the endpoint's host.
bool IsCloudUploadAllowed(const std::string& endpoint, std::string& host);
/// Replaces the settings' answer (null restores it), for programs without
/// global managers such as fuzz targets.
typedef bool (*CloudUploadCheck)(const std::string& host);
void SetCloudUploadCheck(CloudUploadCheck check);
/// The warning of a refused upload, naming the host only.
void WarnCloudUploadRefused(const std::string& host);
