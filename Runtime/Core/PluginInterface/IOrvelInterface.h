#pragma once

/* The interface registry that native plug-ins receive when they are loaded.
   Plain C: plug-ins are compiled against this header on their own. */

#include <stdint.h>

/* A 128-bit interface identifier; ordered by high, then low, both unsigned. */
typedef struct OrvelInterfaceGUID
{
    uint64_t high;
    uint64_t low;
} OrvelInterfaceGUID;

#ifdef __cplusplus
inline bool operator==(const OrvelInterfaceGUID& a, const OrvelInterfaceGUID& b)
{
    return a.high == b.high && a.low == b.low;
}
inline bool operator!=(const OrvelInterfaceGUID& a, const OrvelInterfaceGUID& b)
{
    return !(a == b);
}
inline bool operator<(const OrvelInterfaceGUID& a, const OrvelInterfaceGUID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}
#endif

/* The opaque base of every interface; the registry stores pointers to it. */
typedef struct IOrvelInterface IOrvelInterface;

/* Looks interfaces up and registers them by identifier. */
typedef struct IOrvelInterfaces
{
    /* The registered interface, or null when the identifier is unknown. */
    IOrvelInterface* (*GetInterface)(OrvelInterfaceGUID guid);
    /* Registers an interface; an identifier registered already keeps its first interface. */
    void (*RegisterInterface)(OrvelInterfaceGUID guid, IOrvelInterface* ptr);
} IOrvelInterfaces;
