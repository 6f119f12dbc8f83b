#pragma once

/// The process-wide clock: seconds since its first call, read from the
/// calendar clock (the date the user can change). A forward change of the
/// date moves it forward; a backward jump of more than one second is absorbed
/// so that the value resumes where it stood; a smaller step back is returned
/// as it is. Any thread, no lock.
double GetTimeSinceStartup();

/// Replaces the calendar source (seconds since some epoch; null restores the
/// system's) and restarts the clock as if it had never been called.
void SetTimeSinceStartupCalendarForTesting(double (*calendarSeconds)());
