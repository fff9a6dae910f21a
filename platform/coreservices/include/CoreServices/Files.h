#pragma once
// File-manager folder iteration. An FSRef names an existing file-system object
// by its system path ("/Library/..." resolves below the simulated root when it
// is touched). A flat iterator yields the items of one folder in byte order of
// their names and never follows symbolic links: a link is reported as what it
// is, never as a folder. The folder is read when the iterator is opened; a
// folder that cannot be read answers afpAccessDenied (no permission) or ioErr
// at the first item call.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>
#include <MacTypes.h>

CF_EXTERN_C_BEGIN

enum {
  paramErr = -50,
  ioErr = -36,
  fnfErr = -43,
  errFSNotAFolder = -1407,
  errFSNoMoreItems = -1417,
  errFSBadIteratorFlags = -1424,
  afpAccessDenied = -5000,
};

typedef unsigned long ItemCount;

struct FSRef {
  UInt8 hidden[80];
};
typedef struct FSRef FSRef;

typedef struct OpaqueFSIterator* FSIterator;

typedef UInt32 FSIteratorFlags;
enum {
  kFSIterateFlat = 0,  // the only form supported
};

typedef UInt32 FSCatalogInfoBitmap;
enum {
  kFSCatInfoNone = 0x00000000,
  kFSCatInfoNodeFlags = 0x00000002,
};

enum {
  kFSNodeIsDirectoryBit = 4,
  kFSNodeIsDirectoryMask = 0x0010,
};

// Only the fields asked for are written.
struct FSCatalogInfo {
  UInt16 nodeFlags;
};
typedef struct FSCatalogInfo FSCatalogInfo;

typedef struct FSSpec FSSpec;
typedef FSSpec* FSSpecPtr;
typedef struct HFSUniStr255 HFSUniStr255;

// False when the URL's object does not exist.
CF_EXPORT Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);
// The URL of the object (a directory URL for a folder); NULL for an FSRef
// that was not made by this file manager.
CF_EXPORT CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef);

// fnfErr when the container is gone, errFSNotAFolder when it is no folder.
CF_EXPORT OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags,
                               FSIterator* iterator);
CF_EXPORT OSErr FSCloseIterator(FSIterator iterator);
// Up to maximumObjects further items; errFSNoMoreItems once the folder ends
// before that many (actualObjects tells how many were written). specs and
// names are not supported and must be NULL.
CF_EXPORT OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects,
                                     ItemCount* actualObjects, Boolean* containerChanged,
                                     FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                                     FSRef* refs, FSSpecPtr specs, HFSUniStr255* names);

CF_EXTERN_C_END
