"""ORVIDAN for QGIS: a Processing provider over the Python module orvidan.

The plugin's folder is named orvidan_processing, not orvidan: QGIS puts its
plugin folders before the Python path, so a plugin named orvidan would hide
the module it runs on.
"""


def classFactory(iface):  # noqa: N802 (QGIS's name)
    from .plugin import OrvidanPlugin
    return OrvidanPlugin(iface)
