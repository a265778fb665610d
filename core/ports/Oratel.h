#pragma once
// IOratel and IOratelListen: the lecture component's interfaces, as its library publishes them.
#include <Oratel.h>
