// The signal handling both programs share: an interrupted write leaves no named temporary file
// behind, whichever program was writing.
#pragma once

namespace kakuren {

// SIGINT, SIGTERM and SIGHUP remove the named temporary files in progress, then end the
// program as the signal would have; ones that were ignored at start (nohup) stay ignored.
// SIGXFSZ is ignored, so that an over-size write fails with EFBIG and is reported.
void InstallCleanupHandlers();

}  // namespace kakuren
