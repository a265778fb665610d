#pragma once
// Whether this copy of the program is the first one running for the user: only the first serves screen
// sharing. Asked once at start-up; the answer holds for the rest of the run.
bool FirstScreenShareInstance();
