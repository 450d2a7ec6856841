// The main window's handlers and the frame cycle.
#include "Unit1.h"

#include <GL/gl.h>

#include "Unit3DS.h"
#include "UglContext.h"

const TFormDescription Form1Description = {
    "3DS Model Class. By Veltrani.",  // Caption
    222,                              // Left
    168,                              // Top
    870,                              // Width, frame included
    612,                              // Height, frame included
};

TForm1* Form1 = nullptr;

TForm1::TForm1() : TForm(Form1Description), ApplicationEvents1(std::make_unique<TApplicationEvents>()) {
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnResize = [this](TObject* Sender) { FormResize(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  ApplicationEvents1->OnIdle = [this](TObject* Sender, bool& Done) { ApplicationEvents1Idle(Sender, Done); };
}

TForm1::~TForm1() {
  // Model is freed here only when the window goes without having been
  // closed; FormClose frees it otherwise.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::FormShow(TObject* /*Sender*/) {
  CreateContext(Handle());
  Model = std::make_unique<T3DModel>();
  Model->LoadFromFile("corvane.3ds");
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
}

void TForm1::FormResize(TObject* /*Sender*/) {
  // A size may be reported before FormShow has made the context.
  if (!HasContext()) return;
  ResizeView(Width(), Height());
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  Model.reset();
  DestroyContext();
}

void TForm1::ApplicationEvents1Idle(TObject* /*Sender*/, bool& Done) {
  Done = false;
  RenderFrame();
}

void TForm1::RenderFrame() {
  ClearView();
  if (Model != nullptr) Model->Draw();
  SwapView();
}
