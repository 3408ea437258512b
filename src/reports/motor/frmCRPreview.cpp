#include "frmCRPreview.h"
frmCRPreview::frmCRPreview(QWidget* principal) : QWidget(principal) { vgCaracteristica = 7; }
frmCRPreview::~frmCRPreview() = default;
void frmCRPreview::CnfPrint() {}
