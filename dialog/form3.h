#pragma once

#include "ui/application.h"
#include "ui/described_form.h"

// The about box of the configure mode: the plane picture, the product name and version, and an
// OK button that hides it. Modeless and created hidden; it keeps its place between showings.
class TForm3 : public ui::DescribedForm {
public:
    explicit TForm3(ui::Application& application);

    void BitBtn1Click();
};

extern TForm3* Form3;
