// The main window: TForm1 with its four event handlers and the
// frame it renders. It owns the one model the program shows and drives the
// frame cycle from the application's idle event.
#pragma once

#include <memory>

#include "Forms.h"

class T3DModel;

class TForm1 : public TForm {
 public:
  // Made from the window's resource description (Form1Description); also
  // makes ApplicationEvents1. No handler runs yet; no context, no model.
  TForm1();
  ~TForm1() override;

  // Show: context, model, "corvane.3ds", light 0 and lighting.
  void FormShow(TObject* Sender);
  // Resize: viewport, projection and camera for the outer size. Does nothing
  // while there is no context (before FormShow, or when it failed).
  void FormResize(TObject* Sender);
  // Close: frees the model, then destroys the context.
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Idle: Done := false (the loop never waits), then one frame.
  void ApplicationEvents1Idle(TObject* Sender, bool& Done);
  // Clear, draw the model, present.
  void RenderFrame();

  std::unique_ptr<TApplicationEvents> ApplicationEvents1;
  // Created in FormShow, freed in FormClose.
  std::unique_ptr<T3DModel> Model;
};

// The window's resource description: caption, position and outer size.
extern const TFormDescription Form1Description;

// The main window, filled in by the application's CreateForm.
extern TForm1* Form1;
