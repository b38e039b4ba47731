"""The Processing provider "ORVIDAN" (id orvidan) and its algorithms."""
from qgis.core import QgsProcessingProvider

from .radius_algorithm import SuggestRadiusAlgorithm
from .trace_algorithm import TraceAlgorithm


class OrvidanProvider(QgsProcessingProvider):
    def id(self):
        return "orvidan"

    def name(self):
        return "ORVIDAN"

    def longName(self):  # noqa: N802 (QGIS's names)
        import orvidan
        return "ORVIDAN " + orvidan.__version__

    def loadAlgorithms(self):  # noqa: N802
        self.addAlgorithm(TraceAlgorithm())
        self.addAlgorithm(SuggestRadiusAlgorithm())
