#include "ScreenShareInstance.h"

#include "sys/InstanceLock.h"

bool FirstScreenShareInstance() { return plat::AcquireInstanceLock("ScrShare_Instance_Mutex"); }
