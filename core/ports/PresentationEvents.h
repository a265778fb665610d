#pragma once
// ICPresentationEvents: how the meeting core reaches the presentation client, as its library publishes it.
#include <Slidara.h>
