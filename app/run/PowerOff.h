// The completion action "关闭计算机": asks the system to power off.
#pragma once

// Asks logind (org.freedesktop.login1.Manager.PowerOff on the system bus, not interactive) to
// power the computer off; a refusal is not reported.
void RequestPowerOff();
