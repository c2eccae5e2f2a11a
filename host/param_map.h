// The host's parameter maps: a rollout of the command panel, built from a dialog template in a
// module's resources, whose controls show and edit the parameters of one block by the control
// bindings of the block's descriptor. A user procedure attached to the map hears the dialog's
// messages after the map has stored what the user changed.
#pragma once

#include "host/host_api.h"
#include "host/host_heap.h"
#include "host/interval.h"
#include "host/param_block.h"
#include "win32/win32.h"

class IParamMap2;
class Interface;

using MapID = int;

// The code a module attaches to a rollout, in the order of the host's table.
class HOST_API ParamMap2UserDlgProc : public OrlaHeapOperators {
 public:
  virtual ~ParamMap2UserDlgProc() = default;
  // Every message of the rollout's dialog, after the map has handled it. The answer is the
  // dialog procedure's: non-zero when the message was handled.
  virtual INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                          LPARAM lParam) = 0;
  // Called by the map when it is destroyed.
  virtual void DeleteThis() = 0;
  // The object the map edits has changed.
  virtual void SetThing(ReferenceTarget*) {}
  // The map has shown the block's current values.
  virtual void Update(TimeValue t, Interval&, IParamMap2*) { Update(t); }
  virtual void Update(TimeValue) {}
  // The map now edits another block.
  virtual void SetParamBlock(IParamBlock2*) {}
};

class HOST_API IParamMap2 : public OrlaHeapOperators {
 public:
  virtual ~IParamMap2() = default;
  // Attaches proc (or none); the map owns it from now on and sends it WM_INITDIALOG.
  virtual void SetUserDlgProc(ParamMap2UserDlgProc* proc) = 0;
  virtual ParamMap2UserDlgProc* GetUserDlgProc() = 0;
  // The block the rollout edits; null once the block is gone.
  virtual IParamBlock2* GetParamBlock() = 0;
  // The rollout's dialog window.
  virtual HWND GetHWnd() = 0;
  // Enables or disables every control bound to parameter id.
  virtual void Enable(ParamID id, BOOL onOff, int tabIndex = 0) = 0;
  // Shows the block's current values again and tells the user procedure.
  virtual void Invalidate() = 0;
  // Edits pb (or none) from now on and tells the user procedure; a block that is deleted while
  // it is on display hands its maps null.
  virtual void SetParamBlock(IParamBlock2* pb) = 0;
};

// A rollout in the command panel of ip for block pb, from dialog template dialogTemplate of the
// module instance; null when it cannot be made. The rollout flags, the old rollout and the
// category are the host's matter.
HOST_API IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* pb, Interface* ip,
                                       HINSTANCE instance, int dialogTemplate, const char* title,
                                       DWORD rolloutFlags, ParamMap2UserDlgProc* proc,
                                       HWND oldRollout, int category);
// Removes the rollout and deletes the map and its user procedure.
HOST_API void DestroyCPParamMap2(IParamMap2* map);
