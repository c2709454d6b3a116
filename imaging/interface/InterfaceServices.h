/* Installation of the crop engine's services for libImvara. */
#ifndef IMVA_INTERFACE_SERVICES_H
#define IMVA_INTERFACE_SERVICES_H

namespace imva {

/* The crop engine codes through the library's JPEG exports and crops
 * through the library's crop-deskew cores. */
void InstallInterfaceServices();

}  // namespace imva

#endif
