#pragma once
#include "src/net/BaseHttp.h"
#include "src/net/baseSvrInfo.h"

// A ready-made client for a game whose session record needs only the base fields.
template <class T> class DefaultNetwork : public BaseHttp<T, baseSvrInfo> {};
